#include "CNewMailNotificationWnd.h"
#include <QVariant>

CNewMailNotificationWnd::CNewMailNotificationWnd()
{
    setObjectName(QStringLiteral("NewMailNotificationWnd"));
    setProperty("controlId", QVariant(int(kControlId)));
}

std::intptr_t CNewMailNotificationWnd::OnWindowMessage(std::uint32_t, std::uintptr_t, std::intptr_t) { return 0; }

std::intptr_t CNewMailNotificationWnd::OnEngineMessage(std::uint32_t, std::uintptr_t, std::intptr_t) { return 0; }

bool CNewMailNotificationWnd::event(QEvent* e)
{
    if (DispatchWindowMessage(this, e))
        return true;
    return QObject::event(e);
}
