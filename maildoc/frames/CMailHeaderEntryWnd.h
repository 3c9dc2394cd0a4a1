#pragma once
// The fields of a message header, one control per row at the row's y: address controls for From,
// To, Cc and Bcc, single-line fields for Date and Subject. Tab walks the rows top to bottom and
// leaves for the body after the last (Shift+Tab before the first). User-interface thread.

#include "maildoc/frames/MailHeaderRows.h"
#include "suite/WindowMessages.h"

#include <QFont>
#include <QWidget>
#include <array>
#include <utility>

class CAddressRichEditCtrl;
class CMailHeaderEditCtrl;

class CMailHeaderEntryWnd : public QWidget, public IMessageReceiver
{
    Q_OBJECT
public:
    explicit CMailHeaderEntryWnd(QWidget* parent = nullptr);

    void Configure(const THeaderRowPositions& rows, bool readOnly, bool editable, const QFont& controlFont);
    void Create();

    // The row's control; null for a row the header does not have.
    CAddressRichEditCtrl* AddressCtrl(int row) const;
    CMailHeaderEditCtrl* EditCtrl(int row) const;
    QWidget* Control(int row) const;
    // The row whose control has the focus, or -1.
    int FocusedRow() const;
    // The existing rows in ascending y.
    std::vector<int> RowOrder() const;
    void FocusRow(bool first);

    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void MoveFocus(QWidget* from, bool back);
    int RowOf(const QWidget* control) const;
    // The message window around the header: it gets the focus and subject notices.
    QObject* Frame() const;

    THeaderRowPositions m_rows{};
    bool m_readOnly = false;
    bool m_editable = true;
    QFont m_font;
    std::array<CAddressRichEditCtrl*, 4> m_address{};
    std::array<CMailHeaderEditCtrl*, 2> m_edit{};
    // (row, y) of the existing rows in ascending y, then (0, -1) for the others.
    std::array<std::pair<int, int>, HR_COUNT> m_order{};
};
