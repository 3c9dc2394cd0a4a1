/*
 * Turns the text of an address row and its entry ranges into a list of recipients, and such a list
 * back into text and ranges. CutIntoTokens splits the text, Recipients folds the tokens into
 * pieces that own copies of their addresses, and Join writes pieces out with freshly computed
 * ranges. A caller may change the pieces between the last two steps, as Tidy does.
 */
#include "maildoc/frames/AddressTidying.h"

using namespace AddressTidying;

// Text and ranges are walked together in one pass, so the ranges must be sorted by start and must
// not overlap. With "Ann; bob" and an entry at [0, 3) the tokens are entry 0-3, separator 3-4,
// blank 4-5 and typed 5-8.
std::vector<TTokenInfo> AddressTidying::CutIntoTokens(const QString& text,
                                                      const std::vector<TMarkedRange>& ranges)
{
    std::vector<TTokenInfo> tokens;
    auto range = ranges.begin();
    const int n = static_cast<int>(text.size());
    for (int i = 0; i < n;) {
        while (range != ranges.end() && range->start < i)
            ++range;
        // Tested before the separators, so that an entry shown as "Doe, Ann" stays one token.
        if (range != ranges.end() && range->start == i && range->end > i) {
            tokens.push_back({TK_ENTRY, i, range->end, 0, 0, range->address.get()});
            i = range->end;
            continue;
        }
        // A run stops where an entry starts.
        const int next = range != ranges.end() ? range->start : n;
        const QChar c = text.at(i);
        if (IsSeparator(c)) {
            tokens.push_back({TK_SEPARATOR, i, i + 1, 0, 0, nullptr});
            ++i;
            continue;
        }
        const bool blank = IsBlank(c);
        int j = i + 1;
        while (j < n && j < next && !IsSeparator(text.at(j)) && IsBlank(text.at(j)) == blank)
            ++j;
        tokens.push_back({blank ? TK_SPACE : TK_TYPED, i, j, 0, 0, nullptr});
        i = j;
    }
    return tokens;
}

std::vector<TRecipientPiece> AddressTidying::Recipients(const QString& text,
                                                        const std::vector<TMarkedRange>& ranges)
{
    const std::vector<TTokenInfo> tokens = CutIntoTokens(text, ranges);
    std::vector<TRecipientPiece> pieces;
    // Whether the last piece is a typed name that the next word, after blanks only, continues.
    bool typedOpen = false;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const TTokenInfo& t = tokens[k];
        const QString part = text.mid(t.oldStart, t.oldEnd - t.oldStart);
        switch (t.kind) {
        case TK_ENTRY:
            pieces.push_back({part, std::make_unique<TAddress>(*t.address)});
            typedOpen = false;
            break;
        case TK_TYPED:
            // Blanks join the words of a name, but two addresses with a blank between them are two
            // recipients (a pasted one-per-line list, say).
            if (typedOpen && k > 1 && tokens[k - 1].kind == TK_SPACE &&
                !(CAddressRichEditCtrl::LooksLikeAddress(part) &&
                  CAddressRichEditCtrl::LooksLikeAddress(
                      text.mid(tokens[k - 2].oldStart, tokens[k - 2].oldEnd - tokens[k - 2].oldStart))))
                pieces.back().text += QLatin1Char(' ') + part;
            else
                pieces.push_back({part, nullptr});
            typedOpen = true;
            break;
        case TK_SEPARATOR:
            typedOpen = false;
            break;
        case TK_SPACE:
            break;
        }
    }
    return pieces;
}

void AddressTidying::Join(const std::vector<TRecipientPiece>& pieces, QString& text,
                          std::vector<TMarkedRange>& ranges)
{
    text.clear();
    ranges.clear();
    // The addresses are copied, so the pieces stay usable and GetResolvedList can join the same
    // ones again after each answer.
    for (const TRecipientPiece& p : pieces) {
        if (!text.isEmpty())
            text += QStringLiteral("; ");
        const int start = static_cast<int>(text.size());
        text += p.text;
        if (p.address)
            ranges.push_back({start, static_cast<int>(text.size()), std::make_unique<TAddress>(*p.address)});
    }
}
