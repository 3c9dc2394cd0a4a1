/*
 * Keeps the notification queue's set of live windows in step with construction and destruction.
 */
#include "maileng/CEngineWnd.h"

#include "engine/notify/NotificationQueue.h"

CEngineWnd::CEngineWnd()
{
    CNotificationQueue::Instance().WindowCreated(this);
}

CEngineWnd::~CEngineWnd()
{
    CNotificationQueue::Instance().WindowDestroyed(this);
}
