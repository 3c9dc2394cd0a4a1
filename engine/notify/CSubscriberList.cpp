/*
 * Keeps (window, channel) pairs under one mutex and fans notifications out to the windows on a
 * channel. Post and PostChange only supply a payload factory; PostEach runs it per match and
 * stamps source and channel. Remove and the destructor hand the same two values to Forget, which
 * withdraws just those queued items.
 */
#include "engine/notify/CSubscriberList.h"

#include "maileng/Types.h"

#include <algorithm>
#include <memory>

CSubscriberList::CSubscriberList()
{
    m_hookId = CNotificationQueue::Instance().AddForgetHook([this](CEngineWnd* wnd) {
        std::lock_guard<std::mutex> lk(m_mutex);
        // Drops the window on every channel; its queued items need no Forget here, as
        // WindowDestroyed clears them after the hooks.
        std::erase_if(m_subscribers, [&](const auto& s) { return s.first == wnd; });
    });
}

CSubscriberList::~CSubscriberList()
{
    // Must precede taking m_mutex: a running hook holds the hook lock and wants m_mutex, so the
    // reverse order could deadlock.
    CNotificationQueue::Instance().RemoveForgetHook(m_hookId);
    std::lock_guard<std::mutex> lk(m_mutex);
    for (const auto& [wnd, channel] : m_subscribers)
        CNotificationQueue::Instance().Forget(wnd, this, channel);
}

bool CSubscriberList::Add(CEngineWnd* wnd, std::uint64_t channel)
{
    if (!wnd)
        return false;
    std::lock_guard<std::mutex> lk(m_mutex);
    const auto entry = std::make_pair(wnd, channel);
    // A window may hold channels 5 and 7 as two entries, but a second Add on 5 fails, so one post
    // never reaches it twice.
    if (std::find(m_subscribers.begin(), m_subscribers.end(), entry) != m_subscribers.end())
        return false;
    m_subscribers.push_back(entry);
    return true;
}

bool CSubscriberList::Remove(CEngineWnd* wnd, std::uint64_t channel)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    const auto it = std::find(m_subscribers.begin(), m_subscribers.end(), std::make_pair(wnd, channel));
    if (it == m_subscribers.end())
        return false;
    m_subscribers.erase(it);
    // Runs the dropped payloads' free functions while m_mutex is held, so they must not call into
    // this list.
    CNotificationQueue::Instance().Forget(wnd, this, channel);
    return true;
}

bool CSubscriberList::Contains(CEngineWnd* wnd, std::uint64_t channel) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return std::find(m_subscribers.begin(), m_subscribers.end(), std::make_pair(wnd, channel)) !=
           m_subscribers.end();
}

std::size_t CSubscriberList::Count(std::uint64_t channel) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return static_cast<std::size_t>(std::count_if(m_subscribers.begin(), m_subscribers.end(),
                                                  [&](const auto& s) { return s.second == channel; }));
}

void CSubscriberList::Post(std::uint64_t channel, std::uint32_t msg, std::uintptr_t wParam,
                           std::intptr_t lParam) const
{
    PostEach(channel, msg, wParam, [lParam] {
        CNotificationQueue::Payload p;
        p.lParam = lParam;
        return p;
    });
}

void CSubscriberList::PostChange(std::uint64_t channel, std::uint32_t msg, std::uintptr_t wParam,
                                 std::uint32_t folderId, std::uint32_t messageId) const
{
    PostEach(channel, msg, wParam, [folderId, messageId] {
        auto record = std::make_unique<TChangeRecord>();
        record->folderId = folderId;
        record->messageId = messageId;
        CNotificationQueue::Payload p;
        // Ownership leaves with the integer: the receiver deletes a delivered record,
        // freeUndelivered any other. Three subscribers get three records, so none is deleted
        // twice.
        p.lParam = reinterpret_cast<std::intptr_t>(record.release());
        p.freeUndelivered = [](std::intptr_t r) { delete reinterpret_cast<TChangeRecord*>(r); };
        return p;
    });
}

void CSubscriberList::PostEach(std::uint64_t channel, std::uint32_t msg, std::uintptr_t wParam,
                               const std::function<CNotificationQueue::Payload()>& make) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    for (const auto& [wnd, ch] : m_subscribers) {
        if (ch != channel)
            continue;
        // Runs under the non-recursive m_mutex, so make must not use this list.
        CNotificationQueue::Payload p = make();
        p.source = this;
        p.channel = channel;
        CNotificationQueue::Instance().Post(wnd, msg, wParam, std::move(p));
    }
}
