#pragma once
// Writing files into a folder without ever leaving it: one name, no path parts, no symbolic
// link followed, no partial file left after a failure. Thread: any.

#include <string>
#include <string_view>

namespace mime {

// Writes bytes as folder/name. name must already be a single safe name (SafeFileName).
// unique: never replaces anything; " (2)", " (3)" ... go before the extension until a free
// name is found. Otherwise an existing regular file (or link, which is replaced, not followed)
// of that name is replaced atomically. outPath receives the full path written.
bool WriteFileInFolder(const std::string& folder, const std::string& name, std::string_view bytes,
                       bool unique, std::string& outPath);

// The name with " (n)" before its extension ("a.txt" -> "a (2).txt"; ".tar.gz" kept whole).
std::string NumberedName(const std::string& name, int n);

} // namespace mime
