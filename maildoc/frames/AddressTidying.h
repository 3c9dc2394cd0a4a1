#pragma once
// The text of an address control cut into its pieces and put back together. Separators are ";"
// and ","; white space is the blank alone. Pure functions on (text, entries).

#include "maildoc/frames/CAddressRichEditCtrl.h"

#include <QString>
#include <memory>
#include <vector>

enum ETokenKind : int
{
    TK_ENTRY = 1,
    TK_TYPED = 2,
    TK_SEPARATOR = 3,
    TK_SPACE = 4,
};

// One piece of the text: an entry, a run of typed characters, one separator, a run of blanks.
struct TTokenInfo
{
    ETokenKind kind = TK_TYPED;
    int oldStart = 0, oldEnd = 0;
    int newStart = 0, newEnd = 0;
    const TAddress* address = nullptr; // entries only
};

// One recipient: typed text (address null) or an entry shown as text.
struct TRecipientPiece
{
    QString text;
    std::unique_ptr<TAddress> address;
};

namespace AddressTidying {
inline bool IsSeparator(QChar c)
{
    return c == QLatin1Char(';') || c == QLatin1Char(',');
}
inline bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ');
}

std::vector<TTokenInfo> CutIntoTokens(const QString& text, const std::vector<TMarkedRange>& ranges);
// The recipients left to right: each entry, and each typed name with the blanks between its words
// made one.
std::vector<TRecipientPiece> Recipients(const QString& text, const std::vector<TMarkedRange>& ranges);
// The recipients with "; " between them, and an entry range for each resolved one.
void Join(const std::vector<TRecipientPiece>& pieces, QString& text, std::vector<TMarkedRange>& ranges);
} // namespace AddressTidying
