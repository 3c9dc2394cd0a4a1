/*
 * Hosts the address-book list inside the header and answers the messages the list sends to its
 * owner. Requests to add, edit or delete a person, and double-clicks, reach OnWindowMessage
 * through event(). Add and edit both open the same dialog, and its outcome goes back as the
 * message's return value. A double-click is only posted on to the header, which is held weakly.
 */
#include "maildoc/frames/CMailHeaderAddressWnd.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/frames/HeaderMessages.h"
#include "maildoc/people/CEditPersonDlg.h"
#include "maildoc/people/CPersonListCtrl.h"
#include "maildoc/people/PersonMessages.h"
#include "maileng/CPerson.h"
#include "suite/CStringTable.h"
#include "suite/VMessageBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>

namespace {
constexpr std::uint32_t kAddCaption = 7584;
constexpr std::uint32_t kEditCaption = 7585;
} // namespace

CMailHeaderAddressWnd::CMailHeaderAddressWnd(QObject* header, QWidget* parent)
    : QWidget(parent), m_header(header)
{
    m_listWidth = QFontMetrics(QApplication::font()).horizontalAdvance(QString(16, QLatin1Char('M')));
    m_list = new CPersonListCtrl(GetAddressBook(), this);
    m_list->setProperty("controlId", kListId);
    m_list->SetOwner(this);
    m_list->setFont(QApplication::font());
    m_list->InitializeList(100, 0, false);
    m_list->SetMultipleSelection(true);
    m_list->header()->hide();
    if (m_list->topLevelItemCount() > 0)
        m_list->SelectRow(0);
}

void CMailHeaderAddressWnd::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Leaves 5 at the left and 10 above and below: a pane 200 high gives a list 180 high, and one
    // under 20 gives 0 instead of a negative height.
    m_list->setGeometry(5, 10, m_listWidth, std::max(0, height() - 20));
}

std::intptr_t CMailHeaderAddressWnd::AskPerson(const QString& caption, const QString& name,
                                               const QString& address)
{
    CEditPersonDlg dlg(caption, name, address, this);
    if (dlg.DoModal() != IDOK)
        return 0;
    // The new person leaves as a raw pointer in the return value and nothing here keeps it, so the
    // requester must take ownership; 0 means cancelled. The id is INVALID_PERSON_ID after an edit
    // too, so it cannot tell which entry was edited.
    return reinterpret_cast<std::intptr_t>(
        new CPerson(INVALID_PERSON_ID, dlg.GetDisplayName().toStdString(), dlg.GetAddress().toStdString()));
}

std::intptr_t CMailHeaderAddressWnd::OnWindowMessage(std::uint32_t msg, std::uintptr_t, std::intptr_t lParam)
{
    switch (msg) {
    case WM_MBX_PERSON_ADD_REQUEST:
        return AskPerson(CStringTable::Load(kAddCaption), QString(), QString());
    case WM_MBX_PERSON_EDIT_REQUEST: {
        // For an edit, lParam is the entry's index in the list.
        const CPerson current = m_list->GetEntry(static_cast<int>(lParam));
        return AskPerson(CStringTable::Load(kEditCaption), QString::fromStdString(current.GetDisplayName()),
                         QString::fromStdString(current.GetAddress()));
    }
    // Agrees to the deletion without asking the user here.
    case WM_MBX_PERSON_DELETE_QUERY:
        return 1;
    case WM_MBX_PERSON_DBLCLK:
        // The pointer turns null when the header is destroyed, and the double-click is then
        // dropped.
        if (m_header)
            PostWindowMessage(m_header, WM_MBX_HEADER_PERSON_DBLCLK);
        return 0;
    default:
        return 0;
    }
}

bool CMailHeaderAddressWnd::event(QEvent* e)
{
    if (DispatchWindowMessage(this, e))
        return true;
    return QWidget::event(e);
}
