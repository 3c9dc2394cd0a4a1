#pragma once
// Where the words of a mail text are, for the spelling check. What a mail holds that is no prose of
// the writer's is passed over: quoted lines (first non-blank character '>'), a forwarded message
// (from the "-----Original Message-----" line on), e-mail addresses, URLs, paths and numbers. A word is a run
// of letters, digits and marks with apostrophes inside it
// (' or the typographic one), so a hyphen or a slash parts two words. Positions are UTF-16 indexes
// of the text, as a text control counts them.

#include <QString>

namespace SpellWords {
struct TWord
{
    qsizetype offset = -1;
    qsizetype length = 0;
    bool hasDigits = false;
};

// The next word to check that starts at or after `from`; false at the end of the text. A word made
// of digits alone is a number and is passed over.
bool Next(const QString& text, qsizetype from, TWord& word);

// The word just before the one at `offset` when only blanks (and at most one line break) part
// them and each stands alone between blanks, as in "the the" but not "the. The" or "x-the the";
// empty otherwise.
QString Preceding(const QString& text, qsizetype offset);
} // namespace SpellWords
