#pragma once
// Small file helpers of the store. Writes never leave a partial file behind.

#include <string>
#include <string_view>

namespace FileUtil
{
bool ReadFile(const std::string& path, std::string& out);
// Writes all of bytes to fd, going on after short writes and interrupted calls.
bool WriteAll(int fd, std::string_view bytes);
// Writes through a temporary file beside path, then renames it into place. With overwrite false
// an existing path makes it fail (checked without following a link).
bool WriteFile(const std::string& path, const std::string& bytes, bool overwrite = true);
// A new private (0700) folder in the system's temporary folder; empty when none could be made.
std::string MakeTempDir(const std::string& prefix);
}  // namespace FileUtil
