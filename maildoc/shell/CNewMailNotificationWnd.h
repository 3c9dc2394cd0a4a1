#pragma once
// The hidden window that follows new mail for the host's MailBox buttons and asks for passwords.
// It exists from start-up to shut-down; what it does with each notification comes with the
// new-mail notice.

#include "maileng/CEngineWnd.h"
#include "suite/WindowMessages.h"

#include <QObject>

class CNewMailNotificationWnd : public QObject, public CEngineWnd, public IMessageReceiver
{
    Q_OBJECT
public:
    static constexpr int kControlId = 7063;
    CNewMailNotificationWnd();

    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;
    std::intptr_t OnEngineMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;

protected:
    bool event(QEvent* e) override;
};
