#pragma once
// Turning bytes in some charset into valid UTF-8. Every result is valid UTF-8, whatever the input.
// Thread: any (each call opens its own converter).

#include <cstdint>
#include <string>
#include <string_view>

namespace mime {

bool IsValidUtf8(std::string_view text);
// Appends one code point (which the caller has checked is a valid scalar value) as UTF-8.
void AppendUtf8(std::string& out, std::uint32_t cp);
// Invalid sequences become U+FFFD; valid text comes back unchanged.
std::string MakeValidUtf8(std::string_view text);
// Every byte as windows-1252; the five bytes it leaves undefined as their latin-1 code points.
std::string Windows1252ToUtf8(std::string_view bytes);
// Text of unknown charset: kept when it is valid UTF-8, else read as windows-1252.
std::string GuessToUtf8(std::string_view bytes);
// Text in a declared charset. Empty, ASCII and latin-1 labels guess (mail often lies about them:
// 8-bit text labelled us-ascii, windows-1252 labelled latin-1); an unknown label guesses too.
std::string ToUtf8(std::string_view bytes, std::string_view charset);

} // namespace mime
