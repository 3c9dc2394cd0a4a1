#pragma once
// URL helpers.

#include <QString>

namespace CURL {
// True when the text starts with "mailto:" in any letter case. Letters are compared by Unicode case
// folding, so look-alikes (a dotless or dotted I, full-width letters) do not pass.
bool IsMailTo(const QString& text);
} // namespace CURL
