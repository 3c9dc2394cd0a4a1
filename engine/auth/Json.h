#pragma once
// The one JSON shape the sign-in code reads: a top-level object of an OAuth2 token or error
// response, or a SASL bearer refusal. Strings come back unescaped (UTF-8); numbers, true, false and
// null as their literal text; nested objects and arrays as their raw text.

#include <map>
#include <string>
#include <string_view>

// False (out cleared) unless text is exactly one well-formed object, surrounded by whitespace only.
bool ParseJsonObject(std::string_view text, std::map<std::string, std::string>& out);
