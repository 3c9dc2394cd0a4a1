/*
 * Runs mail sending and receiving on one background thread. Requests go through Start or
 * SendWhenAvailable, which check the rules and leave a job for WorkerLoop; the loop also makes
 * jobs itself for a waiting send and for the periodic check. Run does the work through CSendRun
 * and CReceiveRun, which report back through IRunHost, and then publishes the result for the
 * getters. One mutex guards the shared state but is not held while the mail is being transferred,
 * so progress can be read and a cancel requested meanwhile. Runs are possible only between Open
 * and Close, and Close joins the thread.
 */
#include "maileng/CMailCommunicator.h"

#include "config/CMail.h"
#include "config/FileUtil.h"
#include "engine/comm/CProfileLock.h"
#include "engine/comm/CReceiveRun.h"
#include "engine/comm/CSendRun.h"
#include "engine/comm/ICommStore.h"
#include "engine/comm/RunHost.h"
#include "engine/net/CancelToken.h"
#include "engine/notify/CSubscriberList.h"
#include "engine/notify/NotificationQueue.h"
#include "maileng/CMailEngine.h"
#include "maileng/Notifications.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// The code below fills send, receive, kind and userRequested by position, so reordering these
// fields changes what those jobs do.
struct TJob
{
    bool send = false;
    bool receive = false;
    std::uint32_t kind = CK_NONE;
    bool userRequested = false;
    bool checkOnly = false;
    bool liftSizeLimit = false;
    bool largeOnly = false;
};

// SetState replaces the whole record, which also zeroes the byte counts; SetTransfer then touches
// only those two.
struct TProgress
{
    std::uint32_t state = CS_IDLE;
    std::uint32_t number = 0;
    std::uint32_t count = 0;
    std::string server;
    std::string second;
    std::uint32_t bytesDone = 0;
    std::uint32_t size = 0;
};

bool HasHost(const CMailServer& s)
{
    return !s.GetIncomingServer().empty();
}

} // namespace

struct CMailCommunicator::Impl final : IRunHost
{
    // Guards every field below up to the next comment.
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool open = false;
    bool connected = false;
    bool enabled = true;
    bool communicating = false;
    // Set by Close and cleared by the next Open. CanStart refuses while it is set, so no new run
    // can reset the cancel token that Close has just fired.
    bool stop = false;
    bool pendingSend = false;
    // Passed from Begin to the worker, which empties it before the run; communicating stays set
    // until the run has ended.
    std::optional<TJob> job;
    CMail* liveMail = nullptr; // the engine's; read only on the thread that starts a run
    CMail config;              // the snapshot runs and Can... tests use
    std::string profile;
    std::string dataDir;
    ICommStore* store = nullptr;
    TProgress progress;
    TLastCommunicationStatus last;
    std::map<std::string, std::string> sessionPasswords; // account name -> password typed this session
    std::chrono::steady_clock::time_point nextPeriodic = std::chrono::steady_clock::time_point::max();
    bool serverNoticeShown = false;
    std::uint32_t runs = 0; // communication thread only

    std::thread worker;
    TLastCommunicationStatus uiCopy; // UI thread only
    CSubscriberList listeners;

    // Held from reading askWnd until its notification is queued, so the window's forget hook (run
    // before the queue drops what waits for a destroyed window) cannot slip in between.
    std::mutex askMutex;
    CEngineWnd* askWnd = nullptr;
    int askHook = 0;

    CCancelToken cancel;
    // Kept outside mutex, like the limits below: a run reads both when it needs them, so a change
    // made during a run reaches its later reads.
    std::atomic<int> timeoutSeconds{60};
    mutable std::mutex limitsMutex;
    CMailCommunicator::TTransferLimits limits;

    Impl()
    {
        // Keeps Ask from posting to a destroyed window. The comparison leaves another window, set
        // in the meantime, in place.
        askHook = CNotificationQueue::Instance().AddForgetHook([this](CEngineWnd* wnd) {
            std::lock_guard<std::mutex> lk(askMutex);
            if (askWnd == wnd)
                askWnd = nullptr;
        });
    }
    ~Impl() override { CNotificationQueue::Instance().RemoveForgetHook(askHook); }

    // --- rules (caller holds mutex) ---
    bool SendConfigured() const { return HasHost(config.GetOutgoingServer()); }
    bool ReceiveConfigured() const
    {
        const auto& servers = config.GetServers();
        return std::any_of(servers.begin(), servers.end(), [](const CMailServer& s) { return HasHost(s); });
    }
    // The answer holds only as long as the caller keeps mutex, so whoever starts a run must call
    // Begin under the same lock; otherwise two callers could both start one.
    bool CanStart(bool needConnection) const
    {
        return open && enabled && !communicating && !stop && (!needConnection || connected);
    }

    void RefreshConfig()
    {
        // The engine's CMail belongs to the thread that opened us; only that thread starts runs by
        // hand, so copying it here (outside our lock) does not race with its edits.
        CMail* mail = nullptr;
        {
            std::lock_guard<std::mutex> lk(mutex);
            mail = liveMail;
        }
        if (!mail)
            return;
        CMail copy = *mail;
        std::lock_guard<std::mutex> lk(mutex);
        // The lock was free during the copy. If liveMail changed meanwhile, the copy belongs to a
        // session that is gone and is dropped.
        if (liveMail == mail)
            config = std::move(copy);
    }

    // Caller holds mutex. The interval counts from this call, which a run makes at its end: with
    // 10 minutes, a run from 12:00 to 12:03 puts the next check at 12:13. Zero or negative minutes
    // turn the check off.
    void SchedulePeriodic()
    {
        const int minutes = config.GetCheckEveryMinutes();
        nextPeriodic = minutes > 0 ? std::chrono::steady_clock::now() + std::chrono::minutes(minutes)
                                   : std::chrono::steady_clock::time_point::max();
    }

    // Caller holds mutex and has checked the rules.
    void Begin(const TJob& j)
    {
        // Clears a cancel left from the previous run, which would end this one at once. Done here
        // and not on the worker, so that a CancelCommunication arriving before the worker wakes
        // still counts.
        cancel.Reset();
        // Set before the worker has even woken, so a second request in between is refused.
        communicating = true;
        job = j;
        progress = TProgress{};
        progress.state = CS_STARTING;
        wake.notify_all();
    }

    bool Start(TJob j)
    {
        // Takes mutex itself, so it has to come before the lock below; std::mutex is not
        // recursive.
        RefreshConfig();
        std::lock_guard<std::mutex> lk(mutex);
        if (!CanStart(true))
            return false;
        // A half without a configured server is dropped: SendAndReceiveNow with only incoming
        // accounts becomes a plain receive, though kind stays CK_SEND_AND_RECEIVE. With neither
        // half left no run starts.
        j.send = j.send && SendConfigured();
        j.receive = j.receive && ReceiveConfigured();
        if (!j.send && !j.receive)
            return false;
        Begin(j);
        return true;
    }

    void WorkerLoop();
    void Run(const TJob& j, const CMail& cfg, ICommStore& st, const std::string& prof,
             const std::string& dir);

    // --- IRunHost (communication thread) ---
    void SetState(std::uint32_t state, std::uint32_t number, std::uint32_t count, const std::string& server,
                  const std::string& second) override
    {
        {
            std::lock_guard<std::mutex> lk(mutex);
            progress = TProgress{state, number, count, server, second, 0, 0};
        }
        // Posted after the lock is released, so mutex is not held while the listeners are
        // notified.
        listeners.Post(0, WM_ME_COMMUNICATION_STATE);
    }
    // Posts no notification: a window that shows the byte counts has to poll
    // GetCommunicationState.
    void SetTransfer(std::uint32_t bytesDone, std::uint32_t size) override
    {
        std::lock_guard<std::mutex> lk(mutex);
        progress.bytesDone = bytesDone;
        progress.size = size;
    }
    void PostToListeners(std::uint32_t msg) override { listeners.Post(0, msg); }
    EAskResult AskPassword(CMailServer& server) override
    {
        // The old password is wiped first, so one found afterwards was entered for this question.
        // An answer of 1 with an empty password counts as canceled.
        server.SetSessionPassword({});
        const EAskResult asked = Ask(server);
        return asked == ASK_TYPED && server.GetSessionPassword().empty() ? ASK_CANCELED : asked;
    }
    EAskResult AskSignIn(CMailServer& server) override
    {
        const EAskResult asked = Ask(server);
        return asked == ASK_TYPED ? ASK_SIGNED_IN : asked;
    }
    // One WM_ME_ASK_PASSWORD to the password window: ASK_TYPED when it answered 1.
    EAskResult Ask(CMailServer& server)
    {
        std::unique_lock<std::mutex> enqueue(askMutex);
        CEngineWnd* wnd = askWnd;
        if (!wnd)
            return ASK_NO_WINDOW;
        if (cancel.IsCancelled())
            return ASK_CANCELED;
        // The queue calls `cancelled` only once the notification is queued: from then on a destroyed
        // window is dropped by the queue itself, so the forget hook may run.
        auto cancelled = [&]() {
            if (enqueue.owns_lock())
                enqueue.unlock();
            return cancel.IsCancelled();
        };
        // Blocks the communication thread until there is an answer or a cancel. The window
        // receives the address of the caller's server object, which must therefore live through
        // the wait; AskPassword reads the typed password from it afterwards.
        const std::intptr_t answer = CNotificationQueue::Instance().PostAndWait(
            wnd, WM_ME_ASK_PASSWORD, 0, reinterpret_cast<std::intptr_t>(&server), cancelled);
        // Still locked if the queue never called `cancelled`.
        if (enqueue.owns_lock())
            enqueue.unlock();
        // A cancel that arrives along with the answer wins.
        return answer == 1 && !cancel.IsCancelled() ? ASK_TYPED : ASK_CANCELED;
    }
    const CCancelToken& Cancel() const override { return cancel; }
    int NetworkTimeoutSeconds() const override { return timeoutSeconds.load(); }
    CMailCommunicator::TTransferLimits TransferLimits() const override
    {
        std::lock_guard<std::mutex> lk(limitsMutex);
        return limits;
    }
};

void CMailCommunicator::Impl::WorkerLoop()
{
    std::unique_lock<std::mutex> lk(mutex);
    for (;;) {
        // Evaluated with mutex held. A pending send that may not start yet leaves this false, so
        // the loop sleeps; the setters that can lift the obstacle notify wake to have it tested
        // again.
        const auto ready = [&] {
            return stop || job.has_value() || (pendingSend && CanStart(true) && SendConfigured()) ||
                   std::chrono::steady_clock::now() >= nextPeriodic;
        };
        // The "no check" value gets an untimed wait, because converting so distant a deadline can
        // overflow inside wait_until.
        if (nextPeriodic == std::chrono::steady_clock::time_point::max())
            wake.wait(lk, ready);
        else
            wake.wait_until(lk, nextPeriodic, ready);
        // Tested before the job, so a job queued just before Close is not run.
        if (stop)
            return;
        if (!job) {
            if (pendingSend && CanStart(true) && SendConfigured()) {
                Begin(TJob{true, false, CK_SEND, false});
            } else if (std::chrono::steady_clock::now() >= nextPeriodic) {
                // Moved on before the rules are tested: a check that falls due while offline is
                // skipped until the next interval. A due time left in the past would keep ready
                // true and make the loop spin.
                SchedulePeriodic();
                if (!CanStart(true))
                    continue;
                TJob j{SendConfigured(), ReceiveConfigured(), CK_SEND_AND_RECEIVE, false};
                if (!j.send && !j.receive)
                    continue;
                Begin(j);
            } else {
                continue;
            }
        }
        // What the run needs is copied under the lock, since ReloadConfig may replace config while
        // Run works without it. The store is not copied; Close joins this thread before it clears
        // the pointer.
        const TJob j = *job;
        job.reset();
        const CMail cfg = config;
        ICommStore* st = store;
        const std::string prof = profile;
        const std::string dir = dataDir;
        lk.unlock();
        Run(j, cfg, *st, prof, dir);
        lk.lock();
    }
}

void CMailCommunicator::Impl::Run(const TJob& j, const CMail& cfg, ICommStore& st, const std::string& prof,
                                  const std::string& dir)
{
    TLastCommunicationStatus status;
    status.kind = j.kind;
    status.startTime = FileUtil::Now();
    // Starts at 1 and goes on counting across Close and Open.
    status.runNumber = ++runs;
    SetState(CS_STARTING, 0, 0, {}, {});

    std::map<std::string, std::string> typed;
    {
        std::lock_guard<std::mutex> lk(mutex);
        // A working copy: passwords typed during this run are collected here and published
        // together at the end.
        typed = sessionPasswords;
    }
    // Looks into typed at each call, so a password entered in the send half is already used for an
    // incoming account of the same name in the receive half.
    const auto withSession = [&](CMailServer s) {
        const auto it = typed.find(s.GetAccountName());
        if (it != typed.end())
            s.SetSessionPassword(it->second);
        return s;
    };

    bool sendDone = false;
    if (j.send) {
        CSendRun run(*this, st, prof, withSession(cfg.GetOutgoingServer()), cfg.GetName());
        if (!dir.empty())
            run.SetLockPath(dir + "/" + CProfileLock::kSendFile);
        run.Run(status);
        sendDone = status.sendError == SE_NONE;
        if (run.PasswordChanged())
            typed[status.sendAccountName] = status.sendPassword;
    }
    if (j.receive && !cancel.IsCancelled()) {
        std::vector<CMailServer> servers;
        for (const CMailServer& s : cfg.GetServers())
            if (HasHost(s))
                servers.push_back(withSession(s));
        TReceiveOptions opt;
        // In the notify-only mode only the user's own request downloads.
        opt.checkOnly = j.checkOnly || (cfg.GetNotifyOnly() && !j.userRequested);
        opt.liftSizeLimit = j.liftSizeLimit;
        opt.largeOnly = j.largeOnly;
        CReceiveRun run(*this, st, prof, dir.empty() ? std::string() : dir + "/" + CProfileLock::kReceiveFile,
                        std::move(servers), opt);
        run.Run(status);
        for (const TServerCommunicationStatus& rec : status.servers)
            if (rec.passwordChanged)
                typed[rec.accountName] = rec.password;

        // The "new mail on server" notice follows what the last look at the servers found.
        bool notice = false, clear = false;
        {
            // A check that finds 3 messages raises the notice, and a later run that ends with 0
            // clears it. A canceled run never clears it, because it may not have looked at every
            // server.
            std::lock_guard<std::mutex> lk(mutex);
            if (status.checkOnly && status.availableTotal > 0) {
                notice = true;
                serverNoticeShown = true;
            } else if (serverNoticeShown && !cancel.IsCancelled() && status.availableTotal == 0) {
                clear = true;
                serverNoticeShown = false;
            }
        }
        if (notice)
            PostToListeners(WM_ME_NEW_MAIL_ON_SERVER);
        if (clear)
            PostToListeners(WM_ME_SERVER_NOTICE_CLEARED);
    }
    if (cancel.IsCancelled())
        status.canceled = 1;

    {
        // Result, passwords and idle state change under one lock, so whoever sees communicating
        // turn false also finds this run's status in last.
        std::lock_guard<std::mutex> lk(mutex);
        last = std::move(status);
        sessionPasswords = std::move(typed);
        if (sendDone)
            pendingSend = false;
        communicating = false;
        progress = TProgress{};
        SchedulePeriodic();
    }
    listeners.Post(0, WM_ME_COMMUNICATION_STATE);
}

// ------------------------------------------------------------------------------------------------

CMailCommunicator::CMailCommunicator() : d(std::make_unique<Impl>()) {}

CMailCommunicator::~CMailCommunicator()
{
    // The worker uses Impl, and destroying a std::thread that is still joinable terminates the
    // program, so it has to be joined first.
    Close();
}

// A null mail or store is refused before Close, so such a call leaves a running session alone;
// otherwise the old session is replaced. Only pointers to mail and store are kept, and both must
// outlive the session. The connected and enabled flags carry over from before.
bool CMailCommunicator::Open(const CEngineContext& ctx, ICommStore* store)
{
    if (!ctx.mail || !store)
        return false;
    Close();
    std::lock_guard<std::mutex> lk(d->mutex);
    d->liveMail = ctx.mail;
    d->config = *ctx.mail;
    d->profile = ctx.profileName.empty() ? ctx.mail->GetProfileName() : ctx.profileName;
    d->dataDir = ctx.dataDir;
    d->store = store;
    d->open = true;
    d->stop = false;
    d->job.reset();
    d->last = TLastCommunicationStatus{};
    d->sessionPasswords.clear();
    d->serverNoticeShown = false;
    d->SchedulePeriodic();
    // Started with mutex held, so the worker cannot look at the fields until Open is done.
    d->worker = std::thread([this] { d->WorkerLoop(); });
    return true;
}

// Blocks until a current run has noticed the cancel and finished. It must not be called on the
// communication thread, which would then join itself.
void CMailCommunicator::Close()
{
    {
        std::lock_guard<std::mutex> lk(d->mutex);
        if (!d->open)
            return;
        d->stop = true;
        d->cancel.Cancel();
        d->wake.notify_all();
    }
    // Joined without mutex, which the ending run needs to publish its result.
    if (d->worker.joinable())
        d->worker.join();
    std::lock_guard<std::mutex> lk(d->mutex);
    d->open = false;
    d->communicating = false;
    d->job.reset();
    d->pendingSend = false;
    d->progress = TProgress{};
    d->liveMail = nullptr;
    d->store = nullptr;
}

void CMailCommunicator::ReloadConfig()
{
    d->RefreshConfig();
}

bool CMailCommunicator::IsOpen() const
{
    std::lock_guard<std::mutex> lk(d->mutex);
    return d->open;
}

// Wakes the worker because a pending send may now be allowed. Going offline does not cancel a run
// already under way.
void CMailCommunicator::SetConnectedState(bool connected)
{
    std::lock_guard<std::mutex> lk(d->mutex);
    d->connected = connected;
    d->wake.notify_all();
}

bool CMailCommunicator::IsConnectedToInternet() const
{
    std::lock_guard<std::mutex> lk(d->mutex);
    return d->open && d->connected;
}

bool CMailCommunicator::IsCommunicating() const
{
    std::lock_guard<std::mutex> lk(d->mutex);
    return d->communicating;
}

// Only a request: IsCommunicating stays true until the run has seen the token and ended.
void CMailCommunicator::CancelCommunication()
{
    std::lock_guard<std::mutex> lk(d->mutex);
    if (d->communicating)
        d->cancel.Cancel();
}

// Refuses during a run instead of stopping it. After it returns true no run starts until
// EnableCommunication.
bool CMailCommunicator::DisableCommunication()
{
    std::lock_guard<std::mutex> lk(d->mutex);
    if (d->communicating)
        return false;
    d->enabled = false;
    return true;
}

void CMailCommunicator::EnableCommunication()
{
    std::lock_guard<std::mutex> lk(d->mutex);
    d->enabled = true;
    d->wake.notify_all();
}

bool CMailCommunicator::IsCommunicationEnabled() const
{
    std::lock_guard<std::mutex> lk(d->mutex);
    return d->enabled;
}

bool CMailCommunicator::CanSendNow() const
{
    std::lock_guard<std::mutex> lk(d->mutex);
    return d->CanStart(true) && d->SendConfigured();
}

bool CMailCommunicator::CanReceiveNow() const
{
    std::lock_guard<std::mutex> lk(d->mutex);
    return d->CanStart(true) && d->ReceiveConfigured();
}

bool CMailCommunicator::CanSendAndReceiveNow() const
{
    std::lock_guard<std::mutex> lk(d->mutex);
    return d->CanStart(true) && (d->SendConfigured() || d->ReceiveConfigured());
}

// This and the next two tests leave out the connection, so they tell whether a run could start
// once online.
bool CMailCommunicator::CanConnectAndSendNow() const
{
    std::lock_guard<std::mutex> lk(d->mutex);
    return d->CanStart(false) && d->SendConfigured();
}

bool CMailCommunicator::CanConnectAndReceiveNow() const
{
    std::lock_guard<std::mutex> lk(d->mutex);
    return d->CanStart(false) && d->ReceiveConfigured();
}

bool CMailCommunicator::CanConnectAndSendAndReceiveNow() const
{
    std::lock_guard<std::mutex> lk(d->mutex);
    return d->CanStart(false) && (d->SendConfigured() || d->ReceiveConfigured());
}

bool CMailCommunicator::SendNow()
{
    return d->Start(TJob{true, false, CK_SEND, true});
}

bool CMailCommunicator::SendAndReceiveNow(bool userRequested)
{
    return d->Start(TJob{true, true, CK_SEND_AND_RECEIVE, userRequested});
}

bool CMailCommunicator::ReceiveNow(bool checkOnly, bool userRequested)
{
    TJob j{false, true, CK_RECEIVE, userRequested};
    j.checkOnly = checkOnly;
    return d->Start(j);
}

// The size limit is lifted either way; alsoNew only decides about largeOnly. The job counts as the
// user's own, so the notify-only mode does not reduce it to a check.
bool CMailCommunicator::ReceiveSkippedLargeMessagesNow(bool alsoNew)
{
    TJob j{false, true, CK_RECEIVE, true};
    j.liftSizeLimit = true;
    j.largeOnly = !alsoNew;
    return d->Start(j);
}

// True means that the send was started or noted, not that it succeeded. If no run can start now,
// pendingSend leaves it to the worker.
bool CMailCommunicator::SendWhenAvailable()
{
    d->RefreshConfig();
    std::lock_guard<std::mutex> lk(d->mutex);
    if (!d->open || !d->SendConfigured())
        return false;
    if (d->CanStart(true)) {
        d->Begin(TJob{true, false, CK_SEND, false});
        return true;
    }
    d->pendingSend = true;
    d->wake.notify_all();
    return true;
}

void CMailCommunicator::GetCommunicationState(std::uint32_t& state, std::uint32_t& messageNumber,
                                              std::uint32_t& messageCount, std::string& server,
                                              std::string& secondText, std::uint32_t& bytesDone,
                                              std::uint32_t& messageSize) const
{
    std::lock_guard<std::mutex> lk(d->mutex);
    const TProgress& p = d->progress;
    // Relies on the numeric order of the CS_ values to report at least CS_STARTING during a run.
    state = d->communicating ? std::max<std::uint32_t>(p.state, CS_STARTING) : CS_IDLE;
    messageNumber = p.number;
    messageCount = p.count;
    server = p.server;
    secondText = p.second;
    bytesDone = p.bytesDone;
    messageSize = p.size;
}

// The returned copy is not touched by a finishing run, so it can be read without a lock, but the
// next call overwrites it. Other threads use GetLastCommunicationStatusCopy.
const TLastCommunicationStatus* CMailCommunicator::GetLastCommunicationStatus()
{
    std::lock_guard<std::mutex> lk(d->mutex);
    d->uiCopy = d->last;
    return &d->uiCopy;
}

TLastCommunicationStatus CMailCommunicator::GetLastCommunicationStatusCopy() const
{
    std::lock_guard<std::mutex> lk(d->mutex);
    return d->last;
}

bool CMailCommunicator::RegisterNotificationWnd(CEngineWnd* wnd)
{
    return d->listeners.Add(wnd);
}

bool CMailCommunicator::UnregisterNotificationWnd(CEngineWnd* wnd)
{
    return d->listeners.Remove(wnd);
}

// Null is allowed and makes Ask return ASK_NO_WINDOW.
void CMailCommunicator::SetAskPasswordWnd(CEngineWnd* wnd)
{
    std::lock_guard<std::mutex> lk(d->askMutex);
    d->askWnd = wnd;
}

void CMailCommunicator::SetNetworkTimeout(int seconds)
{
    // Zero and negative values become 1.
    d->timeoutSeconds.store(std::max(1, seconds));
}

void CMailCommunicator::SetTransferLimits(const TTransferLimits& limits)
{
    std::lock_guard<std::mutex> lk(d->limitsMutex);
    d->limits = limits;
    // A largestMessage of 0 is stored as 1024; it does not mean "no limit".
    d->limits.largestMessage = std::max<std::uint64_t>(limits.largestMessage, 1024);
}

CMailCommunicator::TTransferLimits CMailCommunicator::GetTransferLimits() const
{
    std::lock_guard<std::mutex> lk(d->limitsMutex);
    return d->limits;
}
