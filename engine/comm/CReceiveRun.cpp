#include "engine/comm/CReceiveRun.h"

#include "engine/comm/BearerAuth.h"
#include "engine/comm/CPop3Client.h"
#include "engine/comm/CProfileLock.h"
#include "engine/comm/CReceiveCommitter.h"
#include "engine/comm/ICommStore.h"
#include "engine/comm/RunHost.h"
#include "maileng/Notifications.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>

namespace {

// Commands in flight at most. Measured: no gain past 16 on loopback.
constexpr std::size_t kPipelineDepth = 16;
// With pipelining, a server that silently dropped the queued commands is noticed after this long
// without any answer, and the session is redone one command at a time.
constexpr int kPipelineStallMs = 5000;

std::uint32_t ReceiveErrorFor(const CPop3Client& pop)
{
    switch (pop.Failure()) {
    case CPop3Client::PF_NONE:
        return RE_NONE;
    case CPop3Client::PF_ERR:
    case CPop3Client::PF_BAD_RESPONSE:
    case CPop3Client::PF_TOO_LARGE:
        return RE_DOWNLOAD;
    case CPop3Client::PF_NO_STLS:
        return RE_SESSION;
    case CPop3Client::PF_NO_UIDL:
        return RE_ERROR;
    case CPop3Client::PF_NET:
        break;
    }
    return RE_CONNECTION_LOST;
}

std::uint32_t Clamped(std::uint64_t v)
{
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, UINT32_MAX));
}

std::string TooLargeText(const TPop3Listing& m, std::uint64_t allowed, std::uint64_t largest)
{
    std::string text = "Message " + std::to_string(m.number) + " on the server (unique id " + m.uidl + ") ";
    if (m.size > largest || allowed >= largest)
        text += "is larger than the largest message accepted (" + std::to_string(largest >> 20) + " MB)";
    else
        text += "is larger than the " + std::to_string(m.size) + " bytes the server announced";
    return text + "; it was left on the server.";
}

// One message's bytes on their way into the pack: what is beyond `allowed` is not kept, and the
// first bytes are kept aside to see whether the message is really a message.
class CMessageRead
{
public:
    CMessageRead(ICommStore::IReceivePack& pack, std::uint64_t allowed) : m_pack(pack), m_allowed(allowed) {}
    void Take(std::string_view piece)
    {
        if (m_head.size() < kHead)
            m_head.append(piece.substr(0, kHead - m_head.size()));
        m_total += piece.size();
        if (m_refused || m_writeFailed)
            return;
        if (m_total > m_allowed)
            m_refused = true;
        else if (!m_pack.Append(piece))
            m_writeFailed = true;
    }
    bool Refused() const { return m_refused; }
    bool WriteFailed() const { return m_writeFailed; }
    // "+OK" or "-ERR" as a line of its own or before a space: a POP3 status, never a header.
    bool StartsLikeStatus() const
    {
        for (std::string_view status : {std::string_view("+OK"), std::string_view("-ERR")}) {
            if (m_head.size() < status.size())
                continue;
            bool same = true;
            for (std::size_t i = 0; i < status.size(); ++i)
                same = same && std::toupper(static_cast<unsigned char>(m_head[i])) == status[i];
            const char after = m_head.size() > status.size() ? m_head[status.size()] : '\n';
            if (same && (after == ' ' || after == '\r' || after == '\n'))
                return true;
        }
        return false;
    }

private:
    static constexpr std::size_t kHead = 8;
    ICommStore::IReceivePack& m_pack;
    const std::uint64_t m_allowed;
    std::uint64_t m_total = 0;
    std::string m_head;
    bool m_refused = false;
    bool m_writeFailed = false;
};

std::uint32_t ConnectErrorFor(CPop3Client& pop)
{
    if (pop.Failure() != CPop3Client::PF_NET)
        return RE_SESSION; // not a POP3 server, a refusing greeting, no STLS
    switch (pop.Net().Error()) {
    case NE_TLS:
    case NE_CERTIFICATE:
        return RE_SESSION;
    case NE_CLOSED:
        return RE_CONNECTION_LOST;
    default:
        return RE_CONNECT; // unknown host, refused, unreachable, no greeting in time
    }
}

} // namespace

CReceiveRun::CReceiveRun(IRunHost& host, ICommStore& store, const std::string& profile, std::string lockPath,
                         std::vector<CMailServer> servers, TReceiveOptions options)
    : m_host(host), m_store(store), m_profile(profile), m_lockPath(std::move(lockPath)),
      m_servers(std::move(servers)), m_options(options)
{
}

void CReceiveRun::Run(TLastCommunicationStatus& status)
{
    status.receivePerformed = 1;
    status.checkOnly = m_options.checkOnly ? 1 : 0;
    CProfileLock lock(m_lockPath);
    for (CMailServer& s : m_servers) {
        TServerCommunicationStatus rec;
        rec.server = s.GetIncomingServer();
        rec.port = static_cast<std::uint32_t>(s.GetPortNumber());
        rec.account = s.GetUserName();
        rec.accountName = s.GetAccountName();
        if (m_host.Cancel().IsCancelled()) {
            rec.canceled = 1;
        } else if (!lock.Ok()) {
            rec.error = RE_ERROR;
            rec.errorText = "Another program is receiving mail for this profile.";
        } else {
            ReceiveFrom(s, rec);
        }
        status.availableTotal += rec.available;
        status.receivedTotal += rec.received;
        status.skippedTotal += rec.skipped;
        status.servers.push_back(std::move(rec));
    }
}

// One session with the server. Returns true when done (successfully or with an error in rec);
// false when the server misbehaved under pipelining and the caller should try again without it.
bool CReceiveRun::Session(CMailServer& server, TServerCommunicationStatus& rec, bool allowPipelining)
{
    const std::string host = server.GetIncomingServer();
    const std::string user = server.GetUserName();
    const CCancelToken& cancel = m_host.Cancel();
    const auto canceled = [&] {
        rec.canceled = 1;
        return true;
    };

    CPop3Client pop(cancel, m_host.NetworkTimeoutSeconds());
    const CMailCommunicator::TTransferLimits limits = m_host.TransferLimits();
    pop.Net().SetMinimumRate(limits.minBytesPerSecond, limits.rateWindowMs);
    bool typedPassword = false;
    bool signedInAgain = false;
    for (int attempt = 0;; ++attempt) {
        m_host.SetState(CS_CONNECTING, 0, 0, host, user);
        if (!pop.Connect(host, server.GetPortNumber(), server.GetSecurity(), server.GetPinnedCertificate())) {
            if (cancel.IsCancelled())
                return canceled();
            rec.error = ConnectErrorFor(pop);
            rec.errorText = pop.FailureText();
            return true;
        }
        m_host.SetState(CS_LOGGING_IN, 0, 0, host, user);
        if (server.GetAuthMethod() == AUTHM_OAUTH2) {
            const EBearerLogin login = Pop3BearerLogin(pop, server, m_profile, cancel, rec);
            if (login == EBearerLogin::LoggedIn)
                break;
            if (cancel.IsCancelled())
                return canceled();
            // A refused refresh token: the user may sign in again, and the login is tried once
            // more in a fresh session. A second refusal right after a sign-in is not asked again.
            if (login != EBearerLogin::SignInNeeded || signedInAgain)
                return true;
            const IRunHost::EAskResult asked = m_host.AskSignIn(server);
            if (asked != IRunHost::ASK_SIGNED_IN) {
                if (cancel.IsCancelled())
                    return canceled();
                if (asked == IRunHost::ASK_CANCELED)
                    rec.error = RE_LOGIN_CANCELED;
                return true;
            }
            signedInAgain = true;
            rec.error = RE_NONE;
            rec.errorText.clear();
            continue;
        }
        std::string password = server.GetSessionPassword();
        if (password.empty() && !typedPassword) {
            // Nothing stored (or no keyring) is handled like a refused password: the user may type one.
            if (!server.GetAccountPassword(m_profile, password))
                password.clear();
        }
        if (!password.empty() && pop.Login(user, password))
            break;
        if (cancel.IsCancelled()) {
            pop.Abort();
            return canceled();
        }
        if (!password.empty() && !pop.LoginRefusedForCredentials()) {
            rec.error = pop.Failure() == CPop3Client::PF_ERR ? RE_LOGIN : ReceiveErrorFor(pop);
            rec.errorText = pop.FailureText();
            pop.Abort();
            return true;
        }
        pop.Abort();
        // Refused (or nothing stored): ask the user, then start a fresh session with the answer.
        const std::string refusal =
            password.empty() ? std::string("No password is stored for this account.") : pop.FailureText();
        const IRunHost::EAskResult asked = attempt < 3 ? m_host.AskPassword(server) : IRunHost::ASK_NO_WINDOW;
        if (asked != IRunHost::ASK_TYPED) {
            if (cancel.IsCancelled())
                return canceled();
            rec.error = asked == IRunHost::ASK_CANCELED ? RE_LOGIN_CANCELED : RE_LOGIN;
            rec.errorText = refusal;
            return true;
        }
        typedPassword = true;
        rec.passwordChanged = 1;
        rec.password = server.GetSessionPassword();
    }

    const bool pipelining = allowPipelining && pop.SupportsPipelining();
    m_host.SetState(CS_CHECKING, 0, 0, host, user);
    std::vector<TPop3Listing> listing;
    if (!pop.List(listing)) {
        if (cancel.IsCancelled())
            return canceled();
        rec.error = ReceiveErrorFor(pop);
        rec.errorText = pop.FailureText();
        if (pop.InSync())
            pop.Quit();
        else
            pop.Abort();
        return true;
    }

    const std::string& account = server.GetAccountName();
    const std::unordered_map<std::string, std::uint64_t> known = m_store.KnownUidls(account);
    std::unordered_set<std::string> onServer;
    const bool deleteAfter = !server.GetLeaveMailOnServer() && !m_options.checkOnly;
    const std::uint64_t limit = static_cast<std::uint64_t>(server.GetSkipLargerThanKB()) * 1024;
    std::vector<TPop3Listing> todo;
    std::vector<std::uint32_t> stale; // stored earlier, still on the server, to be deleted now
    std::uint32_t repeatsLeft = 0;
    for (const TPop3Listing& m : listing) {
        onServer.insert(m.uidl);
        const auto stored = known.find(m.uidl);
        if (stored != known.end()) {
            // Only a message whose UIDL was stored from that very message counts as stored: same
            // UIDL, same size, and no other message on the server with that UIDL. Anything else is
            // never deleted on the strength of its UIDL.
            if (m.uidlRepeated) {
                ++repeatsLeft;
                continue;
            }
            if (stored->second == m.size) {
                if (deleteAfter)
                    stale.push_back(m.number);
                continue;
            }
            if (stored->second == ICommStore::kUnknownSize)
                continue; // recorded before sizes were kept: left alone, as it always was
            // Another message under a UIDL seen before (its size differs): new mail.
        }
        // Repeats of a UIDL not stored yet are all new: each is fetched, and deleted only once
        // its own bytes are committed.
        if (m.size > limits.largestMessage) {
            rec.error = RE_DOWNLOAD;
            rec.errorText = TooLargeText(m, limits.largestMessage, limits.largestMessage);
            continue;
        }
        const bool large = limit > 0 && m.size > limit;
        if (m_options.liftSizeLimit) {
            if (m_options.largeOnly && !large)
                continue;
        } else if (large) {
            ++rec.skipped;
            continue;
        }
        todo.push_back(m);
    }
    m_store.ForgetUidlsNotIn(account, onServer);
    const auto noteRepeats = [&] {
        rec.repeatedUidls = repeatsLeft;
        if (repeatsLeft > 0 && rec.errorText.empty())
            rec.errorText =
                std::to_string(repeatsLeft) +
                " message(s) on the server share their unique id with another message, so they cannot be "
                "told apart from mail already stored; they were left on the server.";
    };

    if (m_options.checkOnly) {
        rec.available = static_cast<std::uint32_t>(todo.size() + rec.skipped);
        rec.skipped = 0;
        noteRepeats();
        pop.Quit();
        return true;
    }

    if (!stale.empty()) {
        // A message stored by an earlier session that ended before QUIT: it is safe to delete now.
        m_host.SetState(CS_DELETING, 0, 0, host, user);
        const std::size_t chunk = pipelining ? kPipelineDepth : 1;
        bool broken = false;
        for (std::size_t i = 0; i < stale.size() && !broken; i += chunk) {
            const std::size_t end = std::min(stale.size(), i + chunk);
            for (std::size_t j = i; j < end; ++j)
                pop.Queue("DELE " + std::to_string(stale[j]));
            if (!pop.Flush()) {
                broken = true;
                break;
            }
            for (std::size_t j = i; j < end; ++j) {
                // A refused DELE is left for a later session; only a broken connection stops us.
                if (!pop.ReadStatus() && pop.Failure() != CPop3Client::PF_ERR) {
                    broken = true;
                    break;
                }
            }
        }
        if (broken) {
            if (cancel.IsCancelled())
                return canceled();
            rec.error = ReceiveErrorFor(pop);
            rec.errorText = pop.FailureText();
            pop.Abort();
            return true;
        }
    }

    const std::uint32_t count = static_cast<std::uint32_t>(todo.size());
    if (count > 0)
        m_host.SetState(CS_RECEIVING, 0, count, host, user);

    // In flight: RETR i (index into todo) or DELE.
    struct TPending
    {
        bool retr;
        std::size_t index;
    };
    std::deque<TPending> pending;
    const std::size_t depth = pipelining ? kPipelineDepth : 1;
    std::size_t next = 0;
    std::uint32_t shown = 0;
    const int normalTimeout = pop.Net().TimeoutMs();

    // Messages are streamed into a pack as they arrive and committed a pack at a time while the
    // download goes on; a message is deleted on the server only once its pack is durable.
    CReceiveCommitter committer(m_store, m_host, account);
    CReceiveCommitter::TBatch batch;
    bool storeFailed = false;
    const auto handOver = [&](bool now) {
        if (batch.items.empty())
            return;
        if (now || committer.Idle() || batch.pack->Bytes() >= CReceiveCommitter::kBatchBytes ||
            batch.items.size() >= CReceiveCommitter::kBatchMessages) {
            committer.Add(std::move(batch));
            batch = {};
        }
    };
    const auto collect = [&](bool wait, bool queueDeletions) {
        for (const CReceiveCommitter::TCommitted& done : committer.Take(wait)) {
            if (!done.ok)
                continue; // Failed() says so; these stay on the server
            rec.received += done.added;
            m_host.SetState(CS_RECEIVED_MESSAGE, done.lastPosition, count, host, user);
            if (deleteAfter && queueDeletions) {
                for (std::uint32_t n : done.numbers) {
                    pop.Queue("DELE " + std::to_string(n));
                    pending.push_back({false, 0});
                }
            }
        }
    };
    // Before the session ends without QUIT: what was downloaded is stored all the same (known by
    // its UIDL, it is deleted by a later session), and the count says what really arrived.
    const auto settle = [&] {
        handOver(true);
        committer.Finish();
        collect(false, false);
        noteRepeats();
    };
    const auto canceledAfterSettle = [&] {
        settle();
        pop.Abort();
        return canceled();
    };
    const auto fail = [&](std::uint32_t code, const std::string& text) {
        settle();
        rec.error = code;
        rec.errorText = text;
        pop.Abort();
        return true;
    };
    while (!committer.Failed() && !storeFailed) {
        if (cancel.IsCancelled())
            return canceledAfterSettle();
        collect(false, true);
        std::size_t retrInFlight = static_cast<std::size_t>(
            std::count_if(pending.begin(), pending.end(), [](const TPending& p) { return p.retr; }));
        while (next < todo.size() && retrInFlight < depth) {
            pop.Queue("RETR " + std::to_string(todo[next].number));
            pending.push_back({true, next});
            ++next;
            ++retrInFlight;
        }
        if (pending.empty()) {
            // Everything is downloaded; the last commits decide which deletions follow.
            handOver(true);
            if (committer.Idle()) {
                collect(false, true);
                if (pending.empty())
                    break;
                continue;
            }
            collect(true, true);
            continue;
        }
        if (!pop.Flush()) {
            if (cancel.IsCancelled())
                return canceledAfterSettle();
            return fail(pop.Failure() == CPop3Client::PF_NET ? RE_CONNECTION_LOST : RE_DOWNLOAD,
                        pop.FailureText());
        }
        const TPending p = pending.front();
        pending.pop_front();
        if (pipelining)
            pop.Net().SetTimeoutMs(std::min(normalTimeout, kPipelineStallMs));
        if (!p.retr) {
            // A refused DELE leaves the message on the server; its UIDL is known, so it is deleted
            // by a later session and never downloaded twice.
            if (!pop.ReadStatus() && pop.Failure() != CPop3Client::PF_ERR) {
                if (cancel.IsCancelled())
                    return canceledAfterSettle();
                if (pipelining) {
                    settle();
                    return FallBack(pop);
                }
                return fail(ReceiveErrorFor(pop), pop.FailureText());
            }
            continue;
        }
        const TPop3Listing& m = todo[p.index];
        const std::uint32_t number = static_cast<std::uint32_t>(p.index) + 1;
        if (number > shown) {
            m_host.SetState(CS_RECEIVING_MESSAGE, number, count, host, user);
            m_host.SetTransfer(0, Clamped(m.size));
            shown = number;
        }
        std::string why;
        if (!pop.ReadStatus(&why)) {
            if (cancel.IsCancelled())
                return canceledAfterSettle();
            if (pipelining && (pop.Failure() != CPop3Client::PF_NET || pop.Net().Error() == NE_TIMEOUT)) {
                settle();
                return FallBack(pop);
            }
            if (pop.Failure() == CPop3Client::PF_ERR) {
                // The server will not give this one (gone meanwhile, or broken): keep going.
                rec.error = RE_DOWNLOAD;
                rec.errorText = why;
                continue;
            }
            return fail(ReceiveErrorFor(pop), pop.FailureText());
        }
        pop.Net().SetTimeoutMs(normalTimeout);

        if (!batch.pack) {
            std::string error;
            batch.pack = m_store.NewReceivePack(error);
            if (!batch.pack) {
                storeFailed = true;
                if (!pop.ReadMultiline([](std::string_view) {}, limits.largestMessage))
                    return fail(ReceiveErrorFor(pop), pop.FailureText());
                break;
            }
        }
        // Streamed to the pack as it comes. A message past what the server announced (or past the
        // largest one accepted) is read on to its end, so the session stays in step, but not kept.
        const std::uint64_t allowed =
            std::min(limits.largestMessage, std::max<std::uint64_t>(m.size * 2 + 65536, 1u << 20));
        CMessageRead read(*batch.pack, allowed);
        batch.pack->Begin();
        if (!pop.ReadMultiline(
                [&](std::string_view piece) { read.Take(piece); }, allowed + limits.largestMessage,
                [&](std::uint64_t bytes) { m_host.SetTransfer(Clamped(bytes), Clamped(m.size)); })) {
            batch.pack->Drop();
            if (cancel.IsCancelled())
                return canceledAfterSettle();
            if (pop.Failure() == CPop3Client::PF_TOO_LARGE)
                return fail(RE_DOWNLOAD, TooLargeText(m, limits.largestMessage, limits.largestMessage) +
                                             " The server would not stop sending it.");
            return fail(ReceiveErrorFor(pop), pop.FailureText());
        }
        if (read.StartsLikeStatus()) {
            // A status line where a message should start: an answer out of step (a stray line the
            // server sent), so the pipeline cannot be trusted. Nothing of this is kept.
            batch.pack->Drop();
            if (pipelining) {
                settle();
                return FallBack(pop);
            }
            return fail(RE_DOWNLOAD, "The server's answers are out of step with the commands sent.");
        }
        if (read.WriteFailed()) {
            storeFailed = true;
            break;
        }
        if (read.Refused()) {
            batch.pack->Drop();
            rec.error = RE_DOWNLOAD;
            rec.errorText = TooLargeText(m, allowed, limits.largestMessage);
            continue;
        }
        if (!batch.pack->End()) {
            storeFailed = true;
            break;
        }
        batch.items.push_back({m.uidl, m.size, m.uidlRepeated});
        batch.numbers.push_back(m.number);
        batch.lastPosition = number;
        handOver(false);
    }
    if (committer.Failed() || storeFailed) {
        // The store refused a batch (a full disk): earlier batches are durable and
        // their deletions queued; nothing of the refused one or later is deleted. Read out what is
        // in flight, so QUIT can still commit the deletions of what was stored.
        if (storeFailed)
            batch = {}; // its pack could not be written: none of it is stored
        committer.Finish();
        collect(false, true);
        rec.error = RE_DOWNLOAD;
        rec.errorText = "The message could not be stored (is the disk full?).";
        bool inSync = pop.Flush();
        pop.Net().SetTimeoutMs(normalTimeout);
        while (inSync && !pending.empty()) {
            const TPending p = pending.front();
            pending.pop_front();
            if (pop.ReadStatus()) {
                if (p.retr)
                    inSync = pop.ReadMultiline([](std::string_view) {}, limits.largestMessage);
            } else {
                inSync = pop.Failure() == CPop3Client::PF_ERR;
            }
        }
        if (!inSync || cancel.IsCancelled() || !pop.Quit())
            pop.Abort();
        if (cancel.IsCancelled())
            rec.canceled = 1;
        return true;
    }
    noteRepeats();

    pop.Net().SetTimeoutMs(normalTimeout);
    if (deleteAfter && (rec.received > 0 || !stale.empty()))
        m_host.SetState(CS_DELETING, 0, 0, host, user);
    if (!pop.Quit() && !cancel.IsCancelled() && rec.error == RE_NONE && deleteAfter) {
        // Without the QUIT answer the deletions may not have happened: they are retried next time.
        rec.error = RE_CONNECTION_LOST;
        rec.errorText = pop.FailureText();
    }
    if (cancel.IsCancelled())
        rec.canceled = 1;
    return true;
}

bool CReceiveRun::FallBack(CPop3Client& pop)
{
    // Nothing of this session is committed (no QUIT), and every message already stored is known
    // by its UIDL, so the plain session that follows neither loses nor repeats anything.
    pop.Abort();
    return false;
}

void CReceiveRun::ReceiveFrom(CMailServer& server, TServerCommunicationStatus& rec)
{
    if (Session(server, rec, true))
        return;
    rec.error = RE_NONE;
    rec.errorText.clear();
    rec.skipped = 0;
    if (!Session(server, rec, false)) {
        rec.error = RE_DOWNLOAD;
        rec.errorText = "The server does not answer as it should.";
    }
}
