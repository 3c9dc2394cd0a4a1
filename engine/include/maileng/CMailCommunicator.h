#pragma once
// Sending and receiving mail: the Outbox over SMTP, the profile's POP3 accounts, the connection
// state, cancellation, progress and the report of the last communication.
//
// Threads. Every public method may be called from any thread unless it says otherwise; the UI
// thread is the usual caller. One communication thread runs at a time (a "run"); it is started by
// SendNow, ReceiveNow, SendAndReceiveNow, SendWhenAvailable, ReceiveSkippedLargeMessagesNow or the
// periodic check, and it reaches the UI only through CNotificationQueue (WM_ME_* notifications).
//
// Lifetime. Construct, then Open with the engine's context; Close cancels a run and joins its thread.
// Every operation is callable before Open and after Close: they then report "not connected, not
// communicating" and refuse to start anything.

#include "maileng/CEngineWnd.h"
#include "maileng/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CEngineContext;
class ICommStore;

// The state reported by GetCommunicationState and carried in progress notifications.
enum ECommunicationState : std::uint32_t
{
    CS_IDLE = 0,              // not communicating
    CS_STARTING = 1,          // a run was started
    CS_CONNECTING = 2,        // connecting to the server named in the state
    CS_LOGGING_IN = 3,        // authenticating
    CS_CHECKING = 4,          // listing the server's messages
    CS_SENDING = 5,           // connected to the SMTP server, about to send the Outbox
    CS_SENDING_MESSAGE = 6,   // message n of the Outbox in transfer (bytes done / size)
    CS_SENT_MESSAGE = 7,      // message n was accepted by the server
    CS_RECEIVING = 8,         // about to download new messages
    CS_RECEIVING_MESSAGE = 9, // message n of count in transfer (bytes done / size)
    CS_RECEIVED_MESSAGE = 10, // message n of count is stored
    CS_DELETING = 11,         // deleting downloaded messages from the server
};

enum ECommunicationKind : std::uint32_t
{
    CK_NONE = 0, // no communication has run yet
    CK_SEND_AND_RECEIVE = 1,
    CK_SEND = 2,
    CK_RECEIVE = 3,
};

// Send error codes (TLastCommunicationStatus::sendError). The numbers are the report's table.
enum ESendError : std::uint32_t
{
    SE_NONE = 0,
    SE_ERROR = 1,             // anything not listed below
    SE_NO_MESSAGE = 2,        // an Outbox message could not be loaded
    SE_BAD_MESSAGE = 4,       // the stored message cannot be transmitted (empty, no recipient)
    SE_SESSION = 5,           // the server refused the session (greeting, EHLO, STARTTLS, TLS, AUTH)
    SE_SENDER_REFUSED = 7,    // MAIL FROM refused
    SE_RECIPIENT_REFUSED = 8, // at least one recipient refused
    SE_CONNECT = 9,           // the connection was refused or timed out
    SE_NO_SERVER = 15,        // no outgoing server is configured
    SE_RESOLVE = 17,          // the host name cannot be resolved
    SE_BAD_RESPONSE = 18,     // the server answered something unexpected, or the connection was lost
    SE_NO_THREAD = 19,        // the communication thread could not be started
    SE_CANCELED = 20,         // the user cancelled
};

// Receive error codes (TServerCommunicationStatus::error). The numbers are the report's table.
enum EReceiveError : std::uint32_t
{
    RE_NONE = 0,
    RE_SESSION = 1,         // no session: no server name, no password available, TLS set-up failed
    RE_CONNECT = 2,         // the connection was refused, timed out or the host is unknown
    RE_LOGIN = 3,           // the server refused the user name or password
    RE_LOGIN_CANCELED = 4,  // the login was refused and the user cancelled the password (or sign-in) prompt
    RE_DOWNLOAD = 5,        // a message could not be downloaded or stored, or a bad response
    RE_CONNECTION_LOST = 6, // the server closed the connection in the middle
    RE_ERROR = 7,           // anything else (the profile is locked by another instance, ...)
};

// One incoming server examined during the last communication, in the order of CMail::GetServers.
struct TServerCommunicationStatus
{
    std::string server; // incoming server (host) name
    std::uint32_t port = 0;
    std::string account; // the user name given to the server
    // The password typed during this communication (only when passwordChanged); never the stored
    // one. The UI stores it through CMailServer::SetAccountPassword once the run is over.
    std::string password;
    std::uint32_t passwordChanged = 0;
    std::uint32_t available = 0; // new messages found and left on the server (check-only mode)
    std::uint32_t received = 0;  // messages stored
    std::uint32_t skipped = 0;   // new messages larger than the account's limit, left on the server
    // Messages left on the server because it gives their UIDL to another message too, so they
    // cannot be told apart from mail stored before (errorText says so when nothing else went wrong).
    std::uint32_t repeatedUidls = 0;
    std::uint32_t canceled = 0;
    std::uint32_t error = RE_NONE; // EReceiveError
    std::string errorText;         // the server's own words (or the TLS/socket reason); may be empty
    std::string accountName;       // CMailServer::GetAccountName, to find the account again
};

// The report of the last communication. Times are UTC seconds; INVALID_MAIL_DATE before the first run.
struct TLastCommunicationStatus
{
    std::uint32_t kind = CK_NONE; // ECommunicationKind
    MailDate startTime = INVALID_MAIL_DATE;
    // Which run this is, counted from 1 for each communicator: two runs in one second differ here.
    std::uint32_t runNumber = 0;
    std::uint32_t canceled = 0;
    std::uint32_t sendPerformed = 0;
    // Set when the Outbox was empty, so no connection was made: the report then leaves the send
    // part out (nothing sent, no error).
    std::uint32_t sendSkippedQuietly = 0;
    std::string sendServer;
    std::uint32_t sent = 0;
    std::uint32_t sendError = SE_NONE; // ESendError
    std::string sendErrorText;         // the server's words for sendError, may be empty
    // As in the server records: a password typed for the outgoing server during this run.
    std::string sendAccountName;
    std::string sendPassword;
    std::uint32_t sendPasswordChanged = 0;
    std::uint32_t receivePerformed = 0;
    std::uint32_t checkOnly = 0; // the receive part only counted new messages (left them on the server)
    std::uint32_t availableTotal = 0;
    std::uint32_t receivedTotal = 0;
    std::uint32_t skippedTotal = 0;
    std::vector<TServerCommunicationStatus> servers;
};

class CMailCommunicator
{
public:
    CMailCommunicator();
    ~CMailCommunicator(); // Close()
    CMailCommunicator(const CMailCommunicator&) = delete;
    CMailCommunicator& operator=(const CMailCommunicator&) = delete;

    // UI thread. ctx.mail is the profile's configuration (read at the start of each run; a copy is
    // taken then, so the UI may edit it meanwhile) and ctx.dataDir the folder of the per-profile
    // lock. False when ctx.mail or store is null (nothing changes then). Opening again closes first.
    // The connected state, enabled state and listeners survive Open/Close.
    [[nodiscard]] bool Open(const CEngineContext& ctx, ICommStore* store);
    // UI thread. Cancels a running communication and waits for its thread; stops the periodic check.
    void Close();
    [[nodiscard]] bool IsOpen() const;
    // UI thread. Takes a fresh copy of the profile's configuration (after its settings were read
    // again), so the Can... tests follow an account added or removed at once; a running
    // communication goes on with the copy it started with. No effect when closed.
    void ReloadConfig();

    // ---- State -----------------------------------------------------------------------------
    // The host tells us about the Internet connection; false at construction.
    void SetConnectedState(bool connected);
    // Open and told connected.
    [[nodiscard]] bool IsConnectedToInternet() const;
    // A run is active (from the moment a Send/Receive call returned true until its thread posted the
    // final CS_IDLE state).
    [[nodiscard]] bool IsCommunicating() const;
    // Stops the running communication within a second, also in the middle of a message: the open
    // connection is closed without committing anything not yet durable. No effect when idle.
    void CancelCommunication();
    // Enabled at construction. Disable fails (false, nothing changes) while a run is active; while
    // disabled no run can start (compaction and network shutdown rely on that).
    [[nodiscard]] bool DisableCommunication();
    void EnableCommunication();
    [[nodiscard]] bool IsCommunicationEnabled() const;

    // ---- Can... tests (for command states; they never start anything) --------------------------
    // The Can...Now tests: open, connected, enabled, not communicating, and the part is configured:
    // sending needs an outgoing server with a host name; receiving needs at least one incoming
    // server with a host name; send-and-receive needs either.
    // The CanConnectAnd...Now tests: the same except that the connection is not required (the
    // caller would connect first).
    [[nodiscard]] bool CanSendNow() const;
    [[nodiscard]] bool CanReceiveNow() const;
    [[nodiscard]] bool CanSendAndReceiveNow() const;
    [[nodiscard]] bool CanConnectAndSendNow() const;
    [[nodiscard]] bool CanConnectAndReceiveNow() const;
    [[nodiscard]] bool CanConnectAndSendAndReceiveNow() const;

    // ---- Starting a run ----------------------------------------------------------------------
    // Each returns true when a run was started; false (nothing started) when the matching Can...Now
    // test fails. A run ends with the final WM_ME_COMMUNICATION_STATE (CS_IDLE) after
    // GetLastCommunicationStatus holds its report.
    //
    // userRequested: the user asked for it. In the profile's notify-only mode (CMail::GetNotifyOnly)
    // a run that was not requested by the user only counts new mail (WM_ME_NEW_MAIL_ON_SERVER);
    // a requested one downloads it.
    [[nodiscard]] bool SendNow();
    [[nodiscard]] bool SendAndReceiveNow(bool userRequested);
    // checkOnly: only count new messages and leave them on the server.
    [[nodiscard]] bool ReceiveNow(bool checkOnly, bool userRequested);
    // Downloads the messages an earlier receive skipped as too large (the size limit is lifted for
    // this run). alsoNew: also download other new messages; false: only those above the limit.
    [[nodiscard]] bool ReceiveSkippedLargeMessagesNow(bool alsoNew);
    // A message was just put in the Outbox: sends it now when possible (after the running
    // communication when one runs), otherwise the next time the host reports a connection.
    // True when the send was started or is pending.
    [[nodiscard]] bool SendWhenAvailable();

    // ---- Progress and results ----------------------------------------------------------------
    // Any thread, consistent snapshot. server: the server being talked to; secondText: the
    // account's name; bytesDone/messageSize: of the message in transfer (0 otherwise).
    void GetCommunicationState(std::uint32_t& state, std::uint32_t& messageNumber,
                               std::uint32_t& messageCount, std::string& server, std::string& secondText,
                               std::uint32_t& bytesDone, std::uint32_t& messageSize) const;
    // UI thread only: a copy of the report of the last finished run, refreshed by this call and
    // owned by the communicator; valid until the next call or the communicator's destruction.
    const TLastCommunicationStatus* GetLastCommunicationStatus();
    // Any thread: the same report by value.
    TLastCommunicationStatus GetLastCommunicationStatusCopy() const;

    // ---- Subscriptions -------------------------------------------------------------------------
    // Listeners receive WM_ME_COMMUNICATION_STATE, WM_ME_NEW_MAIL_RECEIVED, WM_ME_NEW_MAIL_ON_SERVER
    // and WM_ME_SERVER_NOTICE_CLEARED. False for null or an already registered window.
    [[nodiscard]] bool RegisterNotificationWnd(CEngineWnd* wnd);
    [[nodiscard]] bool UnregisterNotificationWnd(CEngineWnd* wnd);
    // The one window asked for a password (WM_ME_ASK_PASSWORD, lParam a CMailServer* of the run's
    // copy of the account). The window writes the typed password with SetSessionPassword and answers
    // 1, or answers 0 to cancel. For an OAuth2 account whose refresh token the provider refused, it
    // signs the account in again instead (COAuthSignIn) and answers 1 once that succeeded; the run
    // then logs in once more. Null clears it; without a window a refused login is an error.
    void SetAskPasswordWnd(CEngineWnd* wnd);

    // ---- Tuning (tests, tools) -------------------------------------------------------------------
    // Seconds a network read or write may stall before the server counts as lost (default 60).
    void SetNetworkTimeout(int seconds);
    // Limits that end a transfer no matter what a server announces or how it trickles.
    struct TTransferLimits
    {
        // A connection moving less than this, on average over rateWindowMs of waiting for the
        // server, fails (a byte now and then keeps the stall timeout from ever firing). 0: no rate.
        std::uint32_t minBytesPerSecond = 1024;
        int rateWindowMs = 60000;
        // A message above this is never stored: it is left on the server with an error naming it,
        // and the run goes on with the next one.
        std::uint64_t largestMessage = std::uint64_t(512) << 20;
    };
    void SetTransferLimits(const TTransferLimits& limits);
    TTransferLimits GetTransferLimits() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
