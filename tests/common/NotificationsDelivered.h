#pragma once
// "Nothing more arrives" without a fixed wait: the engine hands notifications over in the order they
// were queued, so once a marker queued now has been delivered, so has everything queued before it.

#include "maileng/CEngineWnd.h"
#include "notify/NotificationQueue.h"

#include <QtTest>

inline bool NotificationsDelivered(int timeoutMs = 5000)
{
    struct Marker : CEngineWnd
    {
        bool delivered = false;
        std::intptr_t OnEngineMessage(std::uint32_t, std::uintptr_t, std::intptr_t) override
        {
            delivered = true;
            return 0;
        }
    } marker;
    // A number no receiver knows: the marker only counts that it was reached.
    CNotificationQueue::Instance().Post(&marker, 0x7ffe, 0, 0);
    return QTest::qWaitFor([&] { return marker.delivered; }, timeoutMs);
}
