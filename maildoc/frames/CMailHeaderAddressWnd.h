#pragma once
// The address-book pane at the left of a write window's header: the address book as a list from
// which the title strip's To, Cc and Bcc buttons (or a double-click, for To) add people to the
// rows. People can be added, edited and deleted here as in the address book's editor.
// User-interface thread.

#include "suite/WindowMessages.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class CPersonListCtrl;

class CMailHeaderAddressWnd : public QWidget, public IMessageReceiver
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kListId = 7057;

    // header: told about double-clicks (WM_MBX_HEADER_PERSON_DBLCLK).
    CMailHeaderAddressWnd(QObject* header, QWidget* parent);

    // Sixteen capital M in the GUI font, and a margin of 5 on either side.
    int GetListWidth() const { return m_listWidth; }
    int GetWidth() const { return m_listWidth + 10; }
    CPersonListCtrl* List() const { return m_list; }

    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    std::intptr_t AskPerson(const QString& caption, const QString& name, const QString& address);

    QPointer<QObject> m_header;
    CPersonListCtrl* m_list = nullptr;
    int m_listWidth = 0;
};
