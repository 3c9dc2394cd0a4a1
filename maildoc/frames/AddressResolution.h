#pragma once
// How typed recipients meet the address book: inline completion, the unique-start match of
// tidying, and the resolution of one typed recipient at sending, which asks the user where a
// name matches several people or none. Display names compare without regard to case.
// User-interface thread (resolution shows modal dialogs).

#include "maileng/CPerson.h"
#include "maileng/Types.h"

#include <QString>
#include <vector>

class CPersonList;
class QWidget;

namespace AddressResolution {
// Completion never offers people beyond this id.
inline constexpr PersonID kMaxCompletionId = 1000;

// The first person, by ascending id up to kMaxCompletionId, whose display name starts with fragment.
bool FindCompletion(const CPersonList& book, const QString& fragment, CPerson& person);
// The one person whose display name starts with text; false when none or several do.
bool FindUniqueStart(const CPersonList& book, const QString& text, CPerson& person);
// exact: display name equals text. similar (only while no exact match is found): a word of the
// name and a word of the text where the shorter starts the longer.
void FindMatches(const CPersonList& book, const QString& text, std::vector<CPerson>& exact,
                 std::vector<CPerson>& similar);
bool SharesWordStart(const QString& text, const QString& displayName);

// One typed recipient: an address is taken as it stands; a name is looked up, with Address
// Verification for several exact matches, Name Not Found for similar ones, and the offer of a new
// entry for nothing at all. False when the user cancelled (or a new entry could not be added).
bool ResolveName(QWidget* parent, CPersonList* book, const QString& text, TAddress& result);
} // namespace AddressResolution
