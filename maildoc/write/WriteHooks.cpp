/*
 * Gives the write window weak definitions to link against, which yield to an ordinary definition
 * of the same function. Three of them do next to nothing; ResolveHeaderRecipients reads the typed
 * row and accepts it only if every entry already has an address.
 */
#include "WriteHooks.h"

#include "CMailHeader.h"
#include "MailHeaderRows.h"

#include "suite/CStringTable.h"
#include "suite/VMessageBox.h"

namespace {
constexpr std::uint32_t kNotFoundQuestion = 7677;
constexpr std::uint32_t kCaption = 53028;

// Any row other than To and Cc is read as Bcc, so the caller must check the row first, as
// ResolveHeaderRecipients does.
std::vector<TAddress> typedRow(const CMailHeader& header, int row)
{
    switch (row) {
    case HR_TO:
        return header.GetTypedTo();
    case HR_CC:
        return header.GetTypedCc();
    default:
        return header.GetTypedBcc();
    }
}
}  // namespace

__attribute__((weak)) CMailHeader* CreateMailWriteHeader() { return new CMailHeader; }

__attribute__((weak)) bool ShowHeaderAddressPane(CMailHeader*, bool) { return false; }

__attribute__((weak)) bool ResolveHeaderRecipients(CMailHeader* header, int row, std::vector<TAddress>& list)
{
    list.clear();
    if (!header || (row != HR_TO && row != HR_CC && row != HR_BCC) || !header->HasRow(row))
        return false;
    std::vector<TAddress> typed = typedRow(*header, row);
    for (const TAddress& a : typed) {
        if (a.address.empty()) {
            // Without the address book's resolution there is no way to turn a name into an
            // address: sending it would lose the recipient.
            const QString text = CStringTable::Load(kNotFoundQuestion)
                                     .replace(QStringLiteral("%s"), QString::fromStdString(a.name));
            VMessageBox(header->window(), text, CStringTable::Load(kCaption), MB_YESNO | MB_ICONWARNING);
            return false;
        }
    }
    // Filled only after every entry has passed, so a refusal at the third name does not return the
    // first two.
    list = std::move(typed);
    return true;
}

__attribute__((weak)) bool RunSpellCheckDialog(QTextEdit*, QWidget*, bool& problemFound)
{
    problemFound = false;
    return true;
}
