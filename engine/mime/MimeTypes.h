#pragma once
// MIME types of file names, from the system's shared MIME database (GIO). Thread: any.

#include <string>
#include <string_view>

namespace mime {

// "type/subtype" for the name (by its extension, as the database's globs say); application/octet-stream
// when the database does not know it (or is not installed).
std::string GuessMimeType(std::string_view name);

} // namespace mime
