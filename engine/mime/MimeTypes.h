#pragma once
// MIME types from file name extensions. Thread: any.

#include <string>
#include <string_view>

namespace mime
{

// "type/subtype" for the extension of name (case-insensitive); application/octet-stream when unknown.
std::string GuessMimeType(std::string_view name);

}  // namespace mime
