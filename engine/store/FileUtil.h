#pragma once
// Small file helpers of the store. Writes never leave a partial file behind.

#include <string>

namespace FileUtil
{
bool ReadFile(const std::string& path, std::string& out);
// Writes through a temporary file beside path, then renames it into place. With overwrite false
// an existing path makes it fail (checked without following a link).
bool WriteFile(const std::string& path, const std::string& bytes, bool overwrite = true);
// A new private (0700) folder in the system's temporary folder; empty when none could be made.
std::string MakeTempDir(const std::string& prefix);
}  // namespace FileUtil
