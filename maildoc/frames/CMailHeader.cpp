/*
 * Builds a message header from up to three parts side by side: an optional address pane, a column
 * of row titles and the entry fields. Configure must run before Create, since it works out the row
 * positions and fonts the parts are given; Create then makes the parts and Layout places them.
 * Texts and addresses pass through the entry window to the field of a row, and a null field means
 * nothing is done. Edit commands go to whichever field has the focus, and messages arriving
 * through event() copy people from the pane into a row.
 */
#include "maildoc/frames/CMailHeader.h"

#include "maildoc/frames/CAddressRichEditCtrl.h"
#include "maildoc/frames/CMailHeaderAddressWnd.h"
#include "maildoc/frames/CMailHeaderEditCtrl.h"
#include "maildoc/frames/CMailHeaderEntryWnd.h"
#include "maildoc/frames/CMailHeaderTitleWnd.h"
#include "maildoc/frames/HeaderMessages.h"
#include "maildoc/people/CPersonListCtrl.h"
#include "maileng/CMessageInfo.h"
#include "suite/CStringTable.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>

namespace {
constexpr int kTopMargin = 10;
constexpr std::uint32_t kNoneDate = 7643;

QString qs(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
} // namespace

CMailHeader::CMailHeader(QWidget* parent) : QWidget(parent)
{
    // A top of -1 marks a row that is not shown.
    m_rows.fill(-1);
}

CMailHeader::~CMailHeader() = default;

void CMailHeader::Configure(bool from, bool to, bool cc, bool bcc, bool date, bool subject, bool paneAllowed,
                            bool paneShown, bool readOnly, bool editable)
{
    // The index is the row number, so the values must stand in the order of the HR_ constants.
    const bool show[HR_COUNT] = {from, to, cc, bcc, date, subject};
    std::copy(std::begin(show), std::end(show), m_show);
    m_paneAllowed = paneAllowed;
    // A pane that is not allowed counts as hidden, whatever the caller passed for it.
    m_paneShown = paneAllowed && paneShown;
    m_readOnly = readOnly;
    m_editable = editable;
    m_controlFont = QApplication::font();
    m_labelFont = m_controlFont;
    m_labelFont.setWeight(QFont::Bold);
    m_rowHeight = QFontMetrics(m_labelFont).height() + (editable ? 8 : 5);
    // Hidden rows take no space. With a label font 16 high and editable fields a row is 16 + 8 =
    // 24; if only To, Cc and Subject are shown, their tops are 10, 34 and 58 and the other rows
    // get -1.
    int y = kTopMargin;
    for (int row = 0; row < HR_COUNT; ++row) {
        m_rows[row] = m_show[row] ? y : -1;
        if (m_show[row])
            y += m_rowHeight;
    }
    m_configured = true;
    ComputeHeight();
}

void CMailHeader::ComputeHeight()
{
    int n = 0;
    for (bool s : m_show)
        n += s ? 1 : 0;
    // The last row counts with its bare font height, and 20 is added for the space around the
    // rows. The three rows of 24 with a 16 high font give 2 * 24 + 16 + 20 = 84; with no row at
    // all 20 remains.
    m_height = n > 0 ? (n - 1) * m_rowHeight + QFontMetrics(m_labelFont).height() + 20 : 20;
}

bool CMailHeader::Create(QWidget* parent, int controlId)
{
    if (!m_configured)
        return false;
    setParent(parent);
    setProperty("controlId", controlId);
    if (m_paneShown) {
        m_pane = new CMailHeaderAddressWnd(this, this);
        m_pane->show();
    }
    m_title = new CMailHeaderTitleWnd(this);
    // The title and entry windows are given the same row tops, which keeps each title level with
    // its field.
    m_title->Configure(m_rows, m_paneAllowed, m_paneShown, this, m_controlFont, m_labelFont);
    m_title->Create();
    m_entry = new CMailHeaderEntryWnd(this);
    m_entry->Configure(m_rows, m_readOnly, m_editable, m_controlFont);
    m_entry->Create();
    ComputeHeight();
    show();
    // Resize events that came before the parts existed were ignored by Layout, so the parts are
    // placed once here.
    Layout();
    return true;
}

void CMailHeader::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Layout();
}

void CMailHeader::Layout()
{
    if (!m_title || !m_entry)
        return;
    const int h = std::min(height(), m_height);
    const int pw = m_pane ? m_pane->GetWidth() : 0;
    if (m_pane)
        m_pane->setGeometry(0, 0, pw, h);
    m_title->setGeometry(pw, 0, m_title->GetWidth(), h);
    // The fields take what the pane and titles leave: in a width of 600 with a pane of 150 and
    // titles of 80 they start at 230 and get 370. A window too narrow for the others leaves them
    // 0, not a negative width.
    m_entry->setGeometry(pw + m_title->GetWidth(), 0, std::max(0, width() - pw - m_title->GetWidth()), h);
}

CAddressRichEditCtrl* CMailHeader::AddressCtrl(int row) const
{
    // Null before Create has made the entry window. The callers here test for null and then do
    // nothing or return an empty result.
    return m_entry ? m_entry->AddressCtrl(row) : nullptr;
}

CMailHeaderEditCtrl* CMailHeader::EditCtrl(int row) const
{
    return m_entry ? m_entry->EditCtrl(row) : nullptr;
}

std::vector<TAddress> CMailHeader::TypedList(int row) const
{
    const CAddressRichEditCtrl* c = AddressCtrl(row);
    return c ? c->GetTypedList() : std::vector<TAddress>{};
}

void CMailHeader::AddAddress(int row, const QString& displayName, const QString& address)
{
    if (CAddressRichEditCtrl* c = AddressCtrl(row))
        c->AddAddress(displayName, address);
}

void CMailHeader::AddRowText(int row, const QString& text)
{
    if (CAddressRichEditCtrl* c = AddressCtrl(row))
        c->AddText(text);
}

bool CMailHeader::ResolvedList(int row, std::vector<TAddress>& list)
{
    // Emptied first, so a row without a field returns false together with an empty list.
    list.clear();
    CAddressRichEditCtrl* c = AddressCtrl(row);
    return c && c->GetResolvedList(list);
}

bool CMailHeader::ShowAddressPane(bool show)
{
    // True is returned only for a real change: not when the pane is forbidden or already in the
    // wanted state, and not before Create has made the title window.
    if (!m_paneAllowed || show == m_paneShown || !m_title)
        return false;
    m_paneShown = show;
    if (show) {
        m_pane = new CMailHeaderAddressWnd(this, this);
        m_pane->show();
    } else {
        // The focus may be in the pane; a deleted widget cannot keep it.
        delete m_pane;
        // Layout, PaneHasFocus and AddFromPane test this pointer to learn whether there is a pane,
        // so it must not keep the old address.
        m_pane = nullptr;
    }
    m_title->ShowButtons(show);
    Layout();
    update();
    return true;
}

void CMailHeader::AddFromPane(int row)
{
    if (!m_pane)
        return;
    const CPersonListCtrl* list = m_pane->List();
    // Each selected person goes in as a pair of name and address; AddAddress does nothing when the
    // header has no field for the row.
    for (int r : list->GetSelectedRows()) {
        const CPerson p = list->GetEntry(r);
        AddAddress(row, QString::fromStdString(p.GetDisplayName()), QString::fromStdString(p.GetAddress()));
    }
}

QString CMailHeader::GetSubject() const
{
    const CMailHeaderEditCtrl* c = EditCtrl(HR_SUBJECT);
    return c ? c->text() : QString();
}

void CMailHeader::SetSubject(const QString& text)
{
    if (CMailHeaderEditCtrl* c = EditCtrl(HR_SUBJECT)) {
        c->setText(text);
        // setText leaves the caret at the end; moving it back makes a long subject show its
        // beginning.
        c->setCursorPosition(0);
    }
}

void CMailHeader::SetDate(const QString& text)
{
    if (CMailHeaderEditCtrl* c = EditCtrl(HR_DATE)) {
        c->setText(text);
        c->setCursorPosition(0);
    }
}

void CMailHeader::FocusRow(bool first)
{
    if (m_entry)
        m_entry->FocusRow(first);
}

MailDate CMailHeader::DisplayDate(const CMessageInfo& record)
{
    // A record in another state than MS_ORDINARY shows its sent date at once. An ordinary one
    // shows the first real date of received, then header: with no real received date but a real
    // header date, the header date is shown.
    if (record.GetState() != MS_ORDINARY)
        return record.GetSentDate();
    if (IsRealMailDate(record.GetReceivedDate()))
        return record.GetReceivedDate();
    if (IsRealMailDate(record.GetHeaderDate()))
        return record.GetHeaderDate();
    // The last resort is not tested for being real; FormatDate has answers for the null and
    // invalid dates.
    return record.GetSentDate();
}

QString CMailHeader::FormatDate(MailDate date)
{
    // The two special values must be caught before the conversion below, which would print them as
    // ordinary points in time.
    if (date == NULL_MAIL_DATE)
        return QString();
    if (date == INVALID_MAIL_DATE)
        return CStringTable::Load(kNoneDate);
    // The date counts seconds since 1970 in UTC: 90000 is 2 January 1970, 01:00 UTC, shown in the
    // user's time zone and short local format.
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(date).toLocalTime(), QLocale::ShortFormat);
}

void CMailHeader::LoadFromRecord(const CMessageInfo* record)
{
    if (!record)
        return;
    // Only a sender or recipient with both parts goes in as a pair. With one part missing, the
    // other is added as plain text, so no field gets an entry with an empty name or address beside
    // it.
    auto add = [this](int row, const TAddressView& a) {
        if (a.name.empty())
            AddRowText(row, qs(a.address));
        else if (a.address.empty())
            AddRowText(row, qs(a.name));
        else
            AddAddress(row, qs(a.name), qs(a.address));
    };
    if (record->HasSender())
        add(HR_FROM, record->GetSenderView());
    const ERecipientList lists[3] = {RL_TO, RL_CC, RL_BCC};
    // HR_TO + i relies on the To, Cc and Bcc rows being consecutive and in the order of the array:
    // i = 2 reads RL_BCC and fills HR_BCC.
    for (int i = 0; i < 3; ++i)
        for (std::size_t k = 0; k < record->GetRecipientCount(lists[i]); ++k)
            add(HR_TO + i, record->GetRecipient(lists[i], k));
    // Date and subject replace the old text, while the addresses above are added; nothing in this
    // method empties the address fields first.
    SetDate(FormatDate(DisplayDate(*record)));
    SetSubject(qs(record->GetSubject()));
    // The fields show their beginnings; the caret stays where a click would put it.
    for (int row = HR_FROM; row <= HR_BCC; ++row)
        if (CAddressRichEditCtrl* c = AddressCtrl(row)) {
            // textCursor() returns a copy, so the move takes effect only when the cursor is set
            // back.
            QTextCursor cursor = c->textCursor();
            cursor.movePosition(QTextCursor::Start);
            c->setTextCursor(cursor);
        }
}

QWidget* CMailHeader::FocusedControl() const
{
    if (!m_entry)
        return nullptr;
    // A negative row means that no field has the focus.
    const int row = m_entry->FocusedRow();
    return row < 0 ? nullptr : m_entry->Control(row);
}

bool CMailHeader::PaneHasFocus() const
{
    return m_pane && m_pane->List()->hasFocus();
}

bool CMailHeader::HasFocusWithin() const
{
    return PaneHasFocus() || FocusedControl() != nullptr;
}

// Each edit command goes to the focused field, whichever kind it is.
#define MB_HEADER_EDIT(HeaderCan, HeaderDo, Can, Do)                                                         \
    bool CMailHeader::HeaderCan() const                                                                      \
    {                                                                                                        \
        QWidget* c = PaneHasFocus() ? nullptr : FocusedControl();                                            \
        if (auto* a = qobject_cast<CAddressRichEditCtrl*>(c))                                                \
            return a->Can();                                                                                 \
        if (auto* e = qobject_cast<CMailHeaderEditCtrl*>(c))                                                 \
            return e->Can();                                                                                 \
        return false;                                                                                        \
    }                                                                                                        \
    void CMailHeader::HeaderDo()                                                                             \
    {                                                                                                        \
        QWidget* c = PaneHasFocus() ? nullptr : FocusedControl();                                            \
        if (auto* a = qobject_cast<CAddressRichEditCtrl*>(c); a && a->Can())                                 \
            a->Do();                                                                                         \
        else if (auto* e = qobject_cast<CMailHeaderEditCtrl*>(c); e && e->Can())                             \
            e->Do();                                                                                         \
    }
// Each use makes a pair, a question and a command. With the focus in the pane or nowhere, c is
// null, both casts give null, and the pair answers false and does nothing. The command asks the
// question again itself, so callers need not ask first. Select-all gets Row names because the
// public pair below must look at the pane before the fields.
MB_HEADER_EDIT(CanCut, Cut, CanCut, Cut)
MB_HEADER_EDIT(CanCopy, Copy, CanCopy, Copy)
MB_HEADER_EDIT(CanPaste, Paste, CanPaste, Paste)
MB_HEADER_EDIT(RowCanSelectAll, RowSelectAll, CanSelectAll, SelectAll)
#undef MB_HEADER_EDIT

// In the pane only select-all is possible; cut, copy and paste find nothing to do there.
bool CMailHeader::CanSelectAll() const
{
    // An empty pane has nothing to select, and the question is not passed on to the fields.
    if (PaneHasFocus())
        return m_pane->List()->topLevelItemCount() > 0;
    return RowCanSelectAll();
}

void CMailHeader::SelectAll()
{
    if (PaneHasFocus())
        m_pane->List()->SelectAllRows();
    else
        RowSelectAll();
}

std::intptr_t CMailHeader::OnWindowMessage(std::uint32_t msg, std::uintptr_t, std::intptr_t)
{
    switch (msg) {
    case WM_MBX_HEADER_ADD_TO:
    // Shares the To case, so this message also adds the people selected in the pane to the To row.
    case WM_MBX_HEADER_PERSON_DBLCLK:
        AddFromPane(HR_TO);
        break;
    case WM_MBX_HEADER_ADD_CC:
        AddFromPane(HR_CC);
        break;
    case WM_MBX_HEADER_ADD_BCC:
        AddFromPane(HR_BCC);
        break;
    default:
        break;
    }
    // The result is 0 for handled and unknown messages alike.
    return 0;
}

bool CMailHeader::event(QEvent* e)
{
    if (DispatchWindowMessage(this, e))
        return true;
    // Ordinary events must still reach the base class: it is what calls resizeEvent, and through
    // it Layout.
    return QWidget::event(e);
}
