#include "maileng/CEngineWnd.h"

#include "notify/NotificationQueue.h"

CEngineWnd::~CEngineWnd()
{
    CNotificationQueue::Instance().WindowDestroyed(this);
}
