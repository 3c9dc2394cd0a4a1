#pragma once
// One subscription list of an engine object (person-list listeners, folder listeners...). It keeps
// the rules every list must follow: posts go through the queue while the list's lock is held, so
// an unsubscription cannot fall between look-up and post; leaving drops what this list queued
// for the window (and only that); a destroyed window leaves every list by the queue's forget hook.
// A channel separates subscriptions inside one list (e.g. a folder id); use 0 when there is one.

#include "engine/notify/NotificationQueue.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

class CSubscriberList
{
public:
    CSubscriberList();
    // Must not run while the owner holds any lock a forget hook could need.
    ~CSubscriberList();
    CSubscriberList(const CSubscriberList&) = delete;
    CSubscriberList& operator=(const CSubscriberList&) = delete;

    // Any thread. False for a null window or one already subscribed on that channel.
    bool Add(CEngineWnd* wnd, std::uint64_t channel = 0);
    // Any thread (normally the UI thread). Also drops what this list queued for the window on
    // that channel and has not yet been delivered. False when it was not subscribed.
    bool Remove(CEngineWnd* wnd, std::uint64_t channel = 0);
    bool Contains(CEngineWnd* wnd, std::uint64_t channel = 0) const;
    std::size_t Count(std::uint64_t channel = 0) const;

    // Any thread, after the change committed: one notification to every subscriber of channel.
    void Post(std::uint64_t channel, std::uint32_t msg, std::uintptr_t wParam = 0,
              std::intptr_t lParam = 0) const;
    // Each subscriber gets its own heap TChangeRecord.
    void PostChange(std::uint64_t channel, std::uint32_t msg, std::uintptr_t wParam, std::uint32_t folderId,
                    std::uint32_t messageId) const;
    // make() is called once per subscriber for its own payload (source and channel are filled in).
    void PostEach(std::uint64_t channel, std::uint32_t msg, std::uintptr_t wParam,
                  const std::function<CNotificationQueue::Payload()>& make) const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<CEngineWnd*, std::uint64_t>> m_subscribers;
    int m_hookId = 0;
};
