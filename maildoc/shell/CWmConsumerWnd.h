#pragma once
// The hidden window that hands the engine's queued notifications to the windows on the UI thread.

#include "maileng/CEngineWnd.h"
#include "suite/WindowMessages.h"

#include <QObject>

class CWmConsumerWnd : public QObject, public CEngineWnd, public IMessageReceiver
{
    Q_OBJECT
public:
    static constexpr int kControlId = 7058;
    CWmConsumerWnd();

    // Any thread: the engine asks for a turn on the UI thread.
    void PostEngineWakeup(std::uint32_t msg) override;
    // UI thread.
    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;
    std::intptr_t OnEngineMessage(std::uint32_t, std::uintptr_t, std::intptr_t) override { return 0; }

protected:
    bool event(QEvent* e) override;
};
