/*
 * Matches typed recipient text against the people in the address book and turns one typed
 * recipient into a name and address. The completion and unique-start searches only compare the
 * starts of names, while ResolveName sorts people into exact and similar matches and lets those
 * lists decide which dialog, if any, the user sees. It tries the cases in a fixed order: a plain
 * address, one exact match, several, similar names, and last the offer to add a person.
 */
#include "maildoc/frames/AddressResolution.h"

#include "maildoc/frames/CAddressRichEditCtrl.h"
#include "maildoc/frames/CMultipleMatchesFoundDlg.h"
#include "maildoc/frames/CSuggestionsDlg.h"
#include "maildoc/people/CEditPersonDlg.h"
#include "maileng/CPersonList.h"
#include "suite/CStringTable.h"
#include "suite/VMessageBox.h"

namespace {
constexpr std::uint32_t kCreateQuestion = 7677;
constexpr std::uint32_t kAddCaption = 7584;
constexpr std::uint32_t kCaptionHost = 53028;

QString nameOf(const CPerson& p)
{
    return QString::fromStdString(p.GetDisplayName());
}

bool startsWith(const CPerson& p, const QString& text)
{
    return nameOf(p).startsWith(text, Qt::CaseInsensitive);
}

TAddress addressOf(const CPerson& p)
{
    return TAddress{p.GetDisplayName(), p.GetAddress()};
}

} // namespace

bool AddressResolution::FindCompletion(const CPersonList& book, const QString& fragment, CPerson& person)
{
    if (fragment.isEmpty())
        return false;
    for (const CPerson& p : book.GetPersons()) {
        // Stopping instead of skipping relies on the list being in ascending id order. Id 1000 can
        // still be offered; 1001 ends the search.
        if (p.GetPersonID() > kMaxCompletionId)
            break;
        if (startsWith(p, fragment)) {
            person = p;
            return true;
        }
    }
    return false;
}

bool AddressResolution::FindUniqueStart(const CPersonList& book, const QString& text, CPerson& person)
{
    if (text.isEmpty())
        return false;
    int found = 0;
    // The counter rises only on a match, and person is filled by the first one. With several
    // matches person has therefore been overwritten although the answer is false, so callers may
    // use it only on true.
    for (const CPerson& p : book.GetPersons())
        if (startsWith(p, text) && ++found == 1)
            person = p;
    return found == 1;
}

bool AddressResolution::SharesWordStart(const QString& text, const QString& displayName)
{
    // Empty words (from doubled blanks) would start every word.
    const QStringList a = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList b = displayName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& x : a)
        for (const QString& y : b) {
            // The comparison works in both directions: \"Jon\" typed finds \"Jonathan\", and
            // \"Jonathan\" typed finds \"Jon\". One such pair of words is enough, whatever the
            // other words are.
            const QString& shorter = x.size() <= y.size() ? x : y;
            const QString& longer = x.size() <= y.size() ? y : x;
            if (longer.startsWith(shorter, Qt::CaseInsensitive))
                return true;
        }
    return false;
}

void AddressResolution::FindMatches(const CPersonList& book, const QString& text, std::vector<CPerson>& exact,
                                    std::vector<CPerson>& similar)
{
    exact.clear();
    similar.clear();
    // People met before the first exact match may already be in similar and stay there, so both
    // lists can be filled; callers must look at exact first.
    for (const CPerson& p : book.GetPersons()) {
        if (nameOf(p).compare(text, Qt::CaseInsensitive) == 0)
            exact.push_back(p);
        else if (exact.empty() && SharesWordStart(text, nameOf(p)))
            similar.push_back(p);
    }
}

// On false, result is left as it was, since it is assigned only just before a return of true.
bool AddressResolution::ResolveName(QWidget* parent, CPersonList* book, const QString& text, TAddress& result)
{
    // A piece with a blank inside is no address even when it starts like one: it goes to the
    // address book, and its questions, rather than out as one broken recipient.
    if (CAddressRichEditCtrl::IsOneAddress(text)) {
        result = TAddress{std::string(), text.toStdString()};
        return true;
    }
    // Without a book both lists stay empty and the code goes on to the question about a new entry.
    std::vector<CPerson> exact, similar;
    if (book)
        FindMatches(*book, text, exact, similar);
    // A single exact match settles it without asking, even if similar names were collected too,
    // and takes the spelling of the name from the book.
    if (exact.size() == 1) {
        result = addressOf(exact.front());
        return true;
    }
    if (exact.size() > 1) {
        CMultipleMatchesFoundDlg dlg(text, exact, parent);
        if (dlg.DoModal() != IDOK)
            return false;
        // The name stays as the user wrote it; only the address was in question.
        result = TAddress{text.toStdString(), dlg.GetChoice().text.toStdString()};
        return true;
    }
    if (!similar.empty()) {
        CSuggestionsDlg dlg(text, similar, book, parent);
        if (dlg.DoModal() != IDOK)
            return false;
        result = addressOf(dlg.GetChoice());
        return true;
    }
    // The typed text is put in by plain replacement, not by a format call, so a percent sign in it
    // has no special effect.
    const QString question = CStringTable::Load(kCreateQuestion).replace(QLatin1String("%s"), text);
    if (VMessageBox(parent, question, CStringTable::Load(kCaptionHost), MB_YESNO | MB_ICONWARNING) != IDYES)
        return false;
    CEditPersonDlg dlg(CStringTable::Load(kAddCaption), text, QString(), parent);
    if (dlg.DoModal() != IDOK || !book)
        return false;
    PersonID id = INVALID_PERSON_ID;
    if (!book->AddPerson(dlg.GetDisplayName().toStdString(), dlg.GetAddress().toStdString(), id))
        return false;
    // Uses what the user confirmed in the dialog, which may differ from the text first typed.
    result = TAddress{dlg.GetDisplayName().toStdString(), dlg.GetAddress().toStdString()};
    return true;
}
