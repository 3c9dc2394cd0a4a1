/*
 * Builds the column of header fields and moves the focus between them. Configure stores the row
 * positions and sorts the existing rows by y; Create, which must follow it, makes one control for
 * each of those rows. Tab and focus-loss messages arrive in OnWindowMessage, which maps the
 * control pointer back to a row. From there the focus goes to the neighbouring row, or a notice is
 * posted to the enclosing MDI child window.
 */
#include "maildoc/frames/CMailHeaderEntryWnd.h"

#include "maildoc/frames/CAddressRichEditCtrl.h"
#include "maildoc/frames/CMailHeaderEditCtrl.h"
#include "maildoc/frames/HeaderMessages.h"
#include "suite/CBaseDocument.h"
#include "suite/CBaseMDIChildWnd.h"
#include "suite/CStringTable.h"

#include <QPainter>
#include <QTextCursor>
#include <algorithm>

CMailHeaderEntryWnd::CMailHeaderEntryWnd(QWidget* parent) : QWidget(parent)
{
    setProperty("controlId", 7020);
    // -1 marks a row as missing, so a Create without Configure makes no controls.
    m_rows.fill(-1);
}

void CMailHeaderEntryWnd::Configure(const THeaderRowPositions& rows, bool readOnly, bool editable,
                                    const QFont& controlFont)
{
    m_rows = rows;
    m_readOnly = readOnly;
    m_editable = editable;
    m_font = controlFont;
    int n = 0;
    for (int row = 0; row < HR_COUNT; ++row)
        if (m_rows[row] >= 0)
            m_order[n++] = {row, m_rows[row]};
    // Sorts only the n entries just filled. With To at y 8, Subject at y 30 and no other rows,
    // m_order becomes {HR_TO, 8}, {HR_SUBJECT, 30} and then four times {0, -1}.
    std::sort(m_order.begin(), m_order.begin() + n,
              [](const auto& a, const auto& b) { return a.second < b.second; });
    // The row number 0 is only filler here; RowOrder recognises an unused entry by its y of -1.
    // Overwriting the tail also removes entries left by an earlier Configure with more rows.
    for (int i = n; i < HR_COUNT; ++i)
        m_order[i] = {0, -1};
}

void CMailHeaderEntryWnd::Create()
{
    for (int row = 0; row < HR_COUNT; ++row) {
        if (m_rows[row] < 0)
            continue;
        QWidget* control = nullptr;
        if (IsAddressRow(row)) {
            auto* a = new CAddressRichEditCtrl(this);
            // Write rows (editable, bold entries, typed addresses stay typed); read rows the reverse.
            a->SetModes(!m_readOnly, !m_readOnly, m_readOnly, m_readOnly);
            // Address rows index their array by the row number itself, so they must keep the
            // numbers 0 to 3; the two single-line rows are offset by HR_DATE, which puts Subject
            // in slot 1.
            m_address[row] = a;
            control = a;
        } else {
            auto* e = new CMailHeaderEditCtrl(this);
            e->setReadOnly(m_readOnly);
            m_edit[row - HR_DATE] = e;
            control = e;
        }
        control->setProperty("controlId", static_cast<int>(kHeaderRowControlIds[row]));
        // The label beside the row is painted by the title window, so a screen reader cannot
        // borrow it: the row carries its own name.
        static const char* const kDescriptions[HR_COUNT] = {
            "Who the message is from",   "Who receives the message",
            "Who receives a copy",       "Who receives a copy the others do not see",
            "When the message was sent", "What the message is about"};
        // Strips the mnemonic mark and the final colon, so a label such as "&To:" is announced as
        // "To".
        QString name = CStringTable::Load(kHeaderRowLabelIds[row]);
        name.remove(QLatin1Char('&'));
        if (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        control->setAccessibleName(name.trimmed());
        control->setAccessibleDescription(QString::fromLatin1(kDescriptions[row]));
        control->setFont(m_font);
        control->setFocusPolicy(Qt::StrongFocus);
        control->show();
    }
    // The focus walks the rows in their order; the header handles the step out of the last one.
    QWidget* previous = nullptr;
    for (int row : RowOrder()) {
        if (previous)
            setTabOrder(previous, Control(row));
        previous = Control(row);
    }
}

CAddressRichEditCtrl* CMailHeaderEntryWnd::AddressCtrl(int row) const
{
    return IsAddressRow(row) ? m_address[row] : nullptr;
}

CMailHeaderEditCtrl* CMailHeaderEntryWnd::EditCtrl(int row) const
{
    return row == HR_DATE || row == HR_SUBJECT ? m_edit[row - HR_DATE] : nullptr;
}

// Gives null for a row that was not configured: its slot starts as null and Create skips it. Other
// methods use this as their test for whether a row exists.
QWidget* CMailHeaderEntryWnd::Control(int row) const
{
    if (IsAddressRow(row))
        return m_address[row];
    return EditCtrl(row);
}

int CMailHeaderEntryWnd::RowOf(const QWidget* control) const
{
    // Compares pointers and never follows the one passed in. The null test matters because a
    // missing row's Control is null too, and a null argument would otherwise match it.
    for (int row = 0; row < HR_COUNT; ++row)
        if (control && Control(row) == control)
            return row;
    return -1;
}

int CMailHeaderEntryWnd::FocusedRow() const
{
    for (int row = 0; row < HR_COUNT; ++row)
        if (QWidget* c = Control(row); c && c->hasFocus())
            return row;
    return -1;
}

std::vector<int> CMailHeaderEntryWnd::RowOrder() const
{
    std::vector<int> rows;
    for (const auto& [row, y] : m_order)
        if (y >= 0)
            rows.push_back(row);
    return rows;
}

void CMailHeaderEntryWnd::FocusRow(bool first)
{
    const std::vector<int> rows = RowOrder();
    if (rows.empty())
        return;
    // RowOrder lists configured rows, whether or not their controls exist yet, so Create must have
    // run before the focus is set.
    QWidget* c = Control(first ? rows.front() : rows.back());
    c->setFocus(Qt::OtherFocusReason);
    // The caret starts at the beginning, as after a click at the control's first character.
    if (auto* a = qobject_cast<CAddressRichEditCtrl*>(c)) {
        QTextCursor cursor = a->textCursor();
        cursor.movePosition(QTextCursor::Start);
        a->setTextCursor(cursor);
    } else if (auto* e = qobject_cast<CMailHeaderEditCtrl*>(c)) {
        e->setCursorPosition(0);
    }
}

QObject* CMailHeaderEntryWnd::Frame() const
{
    // Walks up the parents to the nearest MDI child window; null when there is none, and callers
    // then post nothing.
    for (QObject* p = parent(); p; p = p->parent())
        if (qobject_cast<CBaseMDIChildWnd*>(p))
            return p;
    return nullptr;
}

void CMailHeaderEntryWnd::MoveFocus(QWidget* from, bool back)
{
    const std::vector<int> rows = RowOrder();
    const auto it = std::find(rows.begin(), rows.end(), RowOf(from));
    if (it == rows.end())
        return;
    // Stepping out at either end goes to the body instead of wrapping round. With To, Cc and
    // Subject, Tab in Subject and Shift+Tab in To both post WM_MBX_FOCUS_BODY, while Shift+Tab in
    // Cc moves to To.
    if (back ? it == rows.begin() : it + 1 == rows.end()) {
        if (QObject* frame = Frame())
            PostWindowMessage(frame, WM_MBX_FOCUS_BODY);
        return;
    }
    Control(back ? *(it - 1) : *(it + 1))->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

std::intptr_t CMailHeaderEntryWnd::OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam,
                                                   std::intptr_t lParam)
{
    // lParam names the control only to be compared with ours: it may be gone by now.
    const auto* control = reinterpret_cast<const QWidget*>(lParam);
    const int row = RowOf(control);
    if (row < 0)
        return 0;
    switch (msg) {
    case WM_MBX_ADDRESS_TAB:
    case WM_MBX_HEADER_EDIT_TAB:
        // Passes our own pointer for the row, not the one from the message; a wParam other than 0
        // means backwards.
        MoveFocus(Control(row), wParam != 0);
        break;
    case WM_MBX_HEADER_EDIT_KILLFOCUS:
        // Only Subject is reported to the frame; a Date field losing the focus causes nothing.
        if (row == HR_SUBJECT)
            if (QObject* frame = Frame())
                PostWindowMessage(frame, WM_MBX_SUBJECT_CHANGED);
        break;
    default:
        break;
    }
    return 0;
}

bool CMailHeaderEntryWnd::event(QEvent* e)
{
    if (DispatchWindowMessage(this, e))
        return true;
    return QWidget::event(e);
}

void CMailHeaderEntryWnd::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int h = QFontMetrics(m_font).height() + 4;
    for (int row = 0; row < HR_COUNT; ++row)
        if (QWidget* c = Control(row))
            c->setGeometry(8, m_rows[row], std::max(0, width() - 16), h);
}

void CMailHeaderEntryWnd::paintEvent(QPaintEvent*)
{
    // The edges depend on the editable flag alone, not on the read-only one.
    if (!m_editable)
        return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark)); // the theme's shadow, as a sunken field's edge
    for (int row = 0; row < HR_COUNT; ++row)
        if (QWidget* c = Control(row)) {
            // Two pixels out at the left and top, one at the right and bottom.
            const QRect g = c->geometry();
            p.drawRect(QRect(QPoint(g.left() - 2, g.top() - 2), QPoint(g.right() + 1, g.bottom() + 1)));
        }
}
