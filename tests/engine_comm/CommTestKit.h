/*
 * Lets a test drive a communicator from its own thread and look at the outcome. While a run is in
 * progress, PumpUntilIdle hands queued notifications over on the calling thread; a recorder window
 * that receives them keeps their order and answers password prompts from a list filled beforehand.
 * Accounts come from Pop3Account, and StatusText turns the final status into one printable line.
 */
#pragma once
// Shared pieces of the communicator tests: a window that records notifications and answers the
// password prompt, and running the notification queue while a communication runs.

#include "config/CMailServer.h"
#include "engine/notify/NotificationQueue.h"
#include "maileng/CEngineWnd.h"
#include "maileng/CMailCommunicator.h"
#include "maileng/Notifications.h"

#include <QElapsedTimer>
#include <QTest>
#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

class CRecorderWnd : public CEngineWnd
{
public:
    // Without a communicator the window still records messages and answers prompts, but states
    // stays empty.
    explicit CRecorderWnd(CMailCommunicator* comm = nullptr) : m_comm(comm) {}

    std::intptr_t OnEngineMessage(std::uint32_t msg, std::uintptr_t, std::intptr_t lParam) override
    {
        messages.push_back(msg);
        if (msg == WM_ME_COMMUNICATION_STATE && m_comm) {
            std::uint32_t state, n, count, bytes, size;
            std::string server, second;
            // The state is read while the notification is being handled, so states holds what the
            // communicator reports at that moment, which can be later than the change that was
            // announced.
            m_comm->GetCommunicationState(state, n, count, server, second, bytes, size);
            states.push_back(state);
        }
        if (msg == WM_ME_ASK_PASSWORD) {
            // The message carries the address of the account as an integer, and the password is
            // set on that very object, so it must stay alive during the call. With answers {"a",
            // "b"} the first prompt gets "a", the second "b", and a third returns 0, which means
            // cancel.
            auto* server = reinterpret_cast<CMailServer*>(lParam);
            askedFor.push_back(server->GetIncomingServer() + "/" + server->GetUserName());
            if (answers.empty())
                return 0;
            server->SetSessionPassword(answers.front());
            answers.pop_front();
            return 1;
        }
        return 0;
    }
    int Count(std::uint32_t msg) const
    {
        return static_cast<int>(std::count(messages.begin(), messages.end(), msg));
    }

    std::vector<std::uint32_t> messages;
    std::vector<std::uint32_t> states;
    std::deque<std::string> answers; // typed passwords, in order; empty = cancel
    std::vector<std::string> askedFor;

private:
    CMailCommunicator* m_comm;
};

// The test thread plays the UI thread: it hands over queued notifications until the run is over.
inline bool PumpUntilIdle(CMailCommunicator& comm, int timeoutMs = 30000)
{
    QElapsedTimer t;
    t.start();
    while (comm.IsCommunicating()) {
        CNotificationQueue::Instance().ConsumeMessages();
        // False means the communicator was still busy after timeoutMs, and nothing here stops it.
        if (t.elapsed() > timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Notifications can be queued between the last delivery and the end of the run, so the rest is
    // delivered here. The limit of 100 rounds keeps a handler that posts new messages from holding
    // the test forever; the result is true even if some are left.
    for (int i = 0; i < 100 && CNotificationQueue::Instance().PendingCount() > 0; ++i)
        CNotificationQueue::Instance().ConsumeMessages();
    return true;
}

// The queue needs a consumer before it delivers; the tests pump it themselves.
class CTestConsumer : public CEngineWnd
{
public:
    std::intptr_t OnEngineMessage(std::uint32_t, std::uintptr_t, std::intptr_t) override { return 0; }
};

inline CMailServer Pop3Account(const std::string& name, int port, EServerSecurity sec,
                               const std::string& user, const std::string& password)
{
    CMailServer s(ROLE_INCOMING_POP3);
    s.SetAccountName(name);
    // The host is the numeric address, so a certificate that names only localhost does not cover
    // it; a test can change the returned copy.
    s.SetIncomingServer("127.0.0.1");
    s.SetPortNumber(port);
    s.SetSecurity(sec);
    s.SetUserName(user);
    s.SetSessionPassword(password);
    return s;
}

inline QString StatusText(const TLastCommunicationStatus& st)
{
    QString s = QString("kind %1 canceled %2 sent %3 sendError %4 (%5) received %6 skipped %7 available %8")
                    .arg(st.kind)
                    .arg(st.canceled)
                    .arg(st.sent)
                    .arg(st.sendError)
                    .arg(QString::fromStdString(st.sendErrorText))
                    .arg(st.receivedTotal)
                    .arg(st.skippedTotal)
                    .arg(st.availableTotal);
    // Adds one bracketed part per server, such as "; [main err 0  recv 2]" when the error text is
    // empty.
    for (const auto& r : st.servers)
        s += QString("; [%1 err %2 %3 recv %4]")
                 .arg(QString::fromStdString(r.accountName))
                 .arg(r.error)
                 .arg(QString::fromStdString(r.errorText))
                 .arg(r.received);
    return s;
}
