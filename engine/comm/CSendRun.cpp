/*
 * Sends the waiting Outbox messages of one profile over a single SMTP session and writes the
 * outcome into the status passed in. Run works in stages: take the lock, list the messages,
 * connect, log in if needed, then lock, load, prepare and send message by message. A failure
 * before the message loop ends the run with nothing sent. Inside the loop an unreadable or refused
 * message goes back to waiting and the next one is tried, while a broken session ends the run.
 */
#include "engine/comm/CSendRun.h"

#include "engine/comm/BearerAuth.h"
#include "engine/comm/CProfileLock.h"
#include "engine/comm/CSmtpClient.h"
#include "engine/comm/ICommStore.h"
#include "engine/comm/RunHost.h"

namespace {

// Maps a failed Connect to a status code. Failures outside the network layer, such as a refused
// STARTTLS, become SE_SESSION unless the reply itself was malformed. TLS and certificate errors
// count as session errors too, because the host had already been reached.
std::uint32_t ConnectError(CSmtpClient& smtp)
{
    if (smtp.Failure() != CSmtpClient::SF_NET)
        return smtp.Failure() == CSmtpClient::SF_BAD_RESPONSE ? SE_BAD_RESPONSE : SE_SESSION;
    switch (smtp.Net().Error()) {
    case NE_RESOLVE:
        return SE_RESOLVE;
    case NE_CONNECT:
        return SE_CONNECT;
    case NE_CANCELED:
        return SE_CANCELED;
    case NE_TLS:
    case NE_CERTIFICATE:
        return SE_SESSION;
    default:
        return SE_BAD_RESPONSE;
    }
}

std::string Joined(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& x : v) {
        if (!s.empty())
            s += ", ";
        s += x;
    }
    return s;
}

} // namespace

CSendRun::CSendRun(IRunHost& host, ICommStore& store, const std::string& profile, CMailServer server,
                   std::string sender)
    : m_host(host), m_store(store), m_profile(profile), m_server(std::move(server)),
      m_sender(std::move(sender))
{
}

void CSendRun::Run(TLastCommunicationStatus& status)
{
    const std::string host = m_server.GetIncomingServer();
    const std::string user = m_server.GetUserName();
    const CCancelToken& cancel = m_host.Cancel();
    status.sendServer = host;
    status.sendAccountName = m_server.GetAccountName();
    // The first error wins: if message 2 is refused and message 4 cannot be read, status keeps the
    // refusal of message 2.
    const auto setError = [&](std::uint32_t code, const std::string& text) {
        if (status.sendError == SE_NONE) {
            status.sendError = code;
            status.sendErrorText = text;
        }
    };

    // Taken before the Outbox is read and held by scope, so it still covers the last state change
    // on whichever return ends the run.
    const CProfileLock lock(m_lockPath);
    if (!lock.Ok()) {
        status.sendPerformed = 1;
        setError(SE_ERROR, "Another program is sending mail for this profile.");
        return;
    }
    // A snapshot: messages queued during the run wait for the next one, and entries that vanish
    // meanwhile are caught when they are locked in the loop.
    const std::vector<MessageID> waiting = m_store.OutboxWaiting();
    if (waiting.empty()) {
        // Nothing to do: no connection, and the report leaves the send part out.
        status.sendSkippedQuietly = 1;
        return;
    }
    status.sendPerformed = 1;
    if (host.empty()) {
        setError(SE_NO_SERVER, {});
        return;
    }

    CSmtpClient smtp(cancel, m_host.NetworkTimeoutSeconds());
    const CMailCommunicator::TTransferLimits limits = m_host.TransferLimits();
    smtp.Net().SetMinimumRate(limits.minBytesPerSecond, limits.rateWindowMs);
    const auto connect = [&] {
        m_host.SetState(CS_CONNECTING, 0, 0, host, user);
        if (smtp.Connect(host, m_server.GetPortNumber(), m_server.GetSecurity(),
                         m_server.GetPinnedCertificate()))
            return true;
        // A cancelled run also makes Connect fail, so cancellation is asked first. Code and text
        // are read before Abort closes the connection.
        setError(cancel.IsCancelled() ? SE_CANCELED : ConnectError(smtp), smtp.FailureText());
        smtp.Abort();
        return false;
    };
    if (!connect())
        return;

    // A server may offer AUTH without needing it; without a user name there is nothing to log in as.
    const bool login = m_server.GetUseAuthentication() && smtp.AuthOffered() && !user.empty();
    if (login && m_server.GetAuthMethod() == AUTHM_OAUTH2) {
        // A refused refresh token: the user may sign in again, then one more login in a fresh session.
        for (bool signedInAgain = false;;) {
            m_host.SetState(CS_LOGGING_IN, 0, 0, host, user);
            std::uint32_t code = SE_SESSION;
            std::string text;
            const EBearerLogin r = SmtpBearerLogin(smtp, m_server, m_profile, cancel, code, text);
            if (r == EBearerLogin::LoggedIn)
                break;
            // Only a first SignInNeeded leads to a question. A second one, or any other failed
            // login, falls through to setError, so the loop runs at most twice.
            if (r == EBearerLogin::SignInNeeded && !signedInAgain && !cancel.IsCancelled()) {
                const IRunHost::EAskResult asked = m_host.AskSignIn(m_server);
                if (asked == IRunHost::ASK_SIGNED_IN) {
                    signedInAgain = true;
                    if (!connect())
                        return;
                    continue;
                }
                if (cancel.IsCancelled())
                    code = SE_CANCELED;
            }
            setError(code, text);
            return;
        }
    } else if (login) {
        m_host.SetState(CS_LOGGING_IN, 0, 0, host, user);
        std::string password = m_server.GetSessionPassword();
        // A password set for this session goes before the one stored for the profile. If neither
        // exists the string stays empty, and the loop below asks before it tries any login.
        if (password.empty() && !m_server.GetAccountPassword(m_profile, password))
            password.clear();
        for (int attempt = 0;; ++attempt) {
            if (!password.empty() && smtp.Authenticate(user, password))
                break;
            // Checked before the failure is judged, because a cancelled login would otherwise be
            // reported as a lost connection.
            if (cancel.IsCancelled()) {
                setError(SE_CANCELED, {});
                smtp.Abort();
                return;
            }
            // Only a refusal of the credentials is worth another password. On a network or
            // protocol failure the session is of no further use, so the run ends here without
            // asking.
            if (!password.empty() && !smtp.AuthRefused()) {
                setError(smtp.Failure() == CSmtpClient::SF_NET ? SE_BAD_RESPONSE : SE_SESSION,
                         smtp.FailureText());
                smtp.Abort();
                return;
            }
            const std::string refusal = password.empty()
                                            ? std::string("No password is stored for the outgoing server.")
                                            : smtp.FailureText();
            // At most three questions: attempts 0, 1 and 2 may ask, attempt 3 takes ASK_NO_WINDOW
            // and ends the run. That allows up to four logins with a stored password and up to
            // three without one.
            const IRunHost::EAskResult asked =
                attempt < 3 ? m_host.AskPassword(m_server) : IRunHost::ASK_NO_WINDOW;
            if (asked != IRunHost::ASK_TYPED) {
                setError(cancel.IsCancelled() ? SE_CANCELED : SE_SESSION, refusal);
                smtp.Abort();
                return;
            }
            password = m_server.GetSessionPassword();
            m_passwordChanged = true;
            status.sendPasswordChanged = 1;
            status.sendPassword = password;
        }
    }

    const std::uint32_t count = static_cast<std::uint32_t>(waiting.size());
    m_host.SetState(CS_SENDING, 0, count, host, user);
    std::uint32_t number = 0;
    for (MessageID id : waiting) {
        // Counted before any skip, so the number shown is the position in the snapshot and not the
        // count of messages sent.
        ++number;
        if (cancel.IsCancelled()) {
            setError(SE_CANCELED, {});
            break;
        }
        // Locked while in flight: the UI cannot edit or delete it, and a crash leaves it marked.
        if (!m_store.SetOutboxState(id, MS_LOCKED))
            continue; // gone or no longer waiting meanwhile
        m_host.SetState(CS_SENDING_MESSAGE, number, count, host, user);
        // For failures after the message was locked: without the step back to MS_WAITING it would
        // stay marked as in flight. The text is kept with the message, and the run's status takes
        // it only if it is the first error.
        const auto giveBack = [&](std::uint32_t code, const std::string& text) {
            m_store.SetOutboxState(id, MS_WAITING);
            m_store.RecordSendError(id, text);
            setError(code, text);
        };
        ICommStore::Outgoing out;
        if (!m_store.LoadOutgoing(id, out)) {
            giveBack(SE_NO_MESSAGE, "The message could not be read from the Outbox.");
            continue;
        }
        TSmtpData data;
        std::string why;
        if (!PrepareSmtpData(out.raw, data, why)) {
            giveBack(SE_BAD_MESSAGE, why);
            continue;
        }
        if (out.recipients.empty()) {
            giveBack(SE_BAD_MESSAGE, "The message has no recipient.");
            continue;
        }
        // Progress is reported in 32 bits, so larger sizes are capped at UINT32_MAX. The callback
        // clamps the bytes sent to the same value, so progress never exceeds the total.
        const std::uint32_t size = static_cast<std::uint32_t>(std::min<std::size_t>(data.size, UINT32_MAX));
        m_host.SetTransfer(0, size);
        std::vector<std::string> refused;
        const CSmtpClient::ESendOutcome outcome =
            smtp.Send(m_sender, out.recipients, data, refused, [&](std::size_t bytes) {
                m_host.SetTransfer(static_cast<std::uint32_t>(std::min<std::size_t>(bytes, size)), size);
            });
        switch (outcome) {
        case CSmtpClient::SO_SENT:
            m_store.RecordSendError(id, {});
            m_store.MoveToSent(id);
            ++status.sent;
            m_host.SetState(CS_SENT_MESSAGE, number, count, host, user);
            continue;
        case CSmtpClient::SO_SENDER_REFUSED:
            giveBack(SE_SENDER_REFUSED,
                     "The server refused the sender " + m_sender + ": " + smtp.FailureText());
            continue;
        case CSmtpClient::SO_RECIPIENT_REFUSED:
            giveBack(SE_RECIPIENT_REFUSED,
                     "The server refused the recipient " + Joined(refused) + ": " + smtp.FailureText());
            continue;
        case CSmtpClient::SO_DATA_REFUSED:
            giveBack(SE_ERROR, "The server refused the message: " + smtp.FailureText());
            continue;
        // The one outcome that leaves the switch by break; the others use continue, which moves
        // the loop on to the next message in the same session.
        case CSmtpClient::SO_BROKEN:
            break;
        }
        // The session is gone: this message may or may not have arrived; it stays in the Outbox
        // (a repeat is better than a loss), and the rest waits for the next run.
        if (cancel.IsCancelled())
            giveBack(SE_CANCELED, "Sending was canceled.");
        else
            giveBack(SE_BAD_RESPONSE, "The connection with the server was lost: " + smtp.FailureText());
        smtp.Abort();
        // Messages not reached yet were never locked by this run, so they need no giving back.
        return;
    }
    // Reached after a cancel between messages or during the last one. Closing at once avoids
    // waiting for the answer to QUIT.
    if (cancel.IsCancelled()) {
        smtp.Abort();
        return;
    }
    smtp.Quit();
}
