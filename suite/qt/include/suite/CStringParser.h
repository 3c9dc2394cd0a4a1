#pragma once
// Parsing of the small command strings the suite passes around.

#include <QChar>
#include <QString>

namespace CStringParser {
// The argument of a DDE open command: for `[open(ARG)]` (the word "open" in any case, blanks allowed
// around every part) the text ARG with its surrounding blanks removed. When ARG starts with a
// double quote, the command ends after the matching quote, so `[open("a")][open("b")]` is refused.
// False (out emptied) for anything else, and when ARG has maxChars characters or more (the room of a
// buffer of maxChars including its terminator).
bool GetDDEOpenCommand(const QString& command, QString& out, int maxChars);
// The text without every leading (trailing) occurrence of ch.
QString TrimLeft(const QString& text, QChar ch);
QString TrimRight(const QString& text, QChar ch);
} // namespace CStringParser
