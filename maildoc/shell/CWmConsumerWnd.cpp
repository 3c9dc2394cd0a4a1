/*
 * Moves the engine's wake-up onto the user-interface thread. PostEngineWakeup posts a message to
 * this object; once event dispatches it, OnWindowMessage has the engine work through its queue
 * there, not on the thread that asked.
 */
#include "maildoc/shell/CWmConsumerWnd.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maileng/CMailEngine.h"
#include "maileng/Notifications.h"

#include <QVariant>

CWmConsumerWnd::CWmConsumerWnd()
{
    setObjectName(QStringLiteral("WmProducer_ConsumerWnd"));
    setProperty("controlId", QVariant(int(kControlId)));
}

void CWmConsumerWnd::PostEngineWakeup(std::uint32_t msg)
{
    PostWindowMessage(this, msg);
}

std::intptr_t CWmConsumerWnd::OnWindowMessage(std::uint32_t msg, std::uintptr_t, std::intptr_t)
{
    if (msg == WM_MBX_CONSUME_ENGINE_MESSAGES)
        GetMailEngine().ConsumeMessages();
    return 0;
}

bool CWmConsumerWnd::event(QEvent* e)
{
    if (DispatchWindowMessage(this, e))
        return true;
    return QObject::event(e);
}
