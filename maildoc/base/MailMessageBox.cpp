/*
 * Shows message boxes whose text and caption come from the string table, and maps the results of
 * opening a profile to such messages. A result that maps to 0 shows no box at all.
 */
#include "maildoc/base/MailMessageBox.h"

#include "suite/CStringTable.h"
#include "suite/VMessageBox.h"

int MailMessageBox(QWidget* parent, std::uint32_t textId, std::uint32_t type, std::uint32_t checkBoxTextId,
                   int checkBoxInitiallyTicked)
{
    // With id 0 no string is loaded and the check box text stays empty.
    const QString check = checkBoxTextId ? CStringTable::Load(checkBoxTextId) : QString();
    return VMessageBox(parent, CStringTable::Load(textId), CStringTable::Load(53028), type, check,
                       checkBoxInitiallyTicked);
}

std::uint32_t OpenResultMessageId(int result)
{
    switch (result) {
    case 0:
        return 7818;
    case 2:
        return 7816;
    case 3:
        return 7817;
    case 4:
        return 7819;
    case 5:
        return 7820;
    default:
        return 0;
    }
}

void OpenResultMessage(int result, QWidget* parent)
{
    if (const std::uint32_t id = OpenResultMessageId(result))
        MailMessageBox(parent, id, MB_ICONWARNING | MB_OK);
}
