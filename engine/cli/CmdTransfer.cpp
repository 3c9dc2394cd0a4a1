/*
 * Runs a mail transfer for the receive, check and send commands and turns its result into printed
 * lines and an exit code. The three commands share RunTransfer, which parses the password options,
 * checks that the profile has a server to talk to, starts the communicator and stays in Follow
 * until the run is over. The signal handler and Follow share one atomic flag: the handler sets it
 * and the polling loop turns it into a cancel. Results are read after the run has ended, from a
 * copy of the communicator's last status.
 */
#include "config/CMail.h"
#include "engine/cli/CCliSession.h"
#include "engine/cli/CProgress.h"
#include "engine/cli/CliText.h"
#include "engine/cli/CommCommands.h"
#include "maileng/CMailCommunicator.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <signal.h>
#include <thread>

namespace cli {
namespace {
// Global because a plain signal handler receives the signal number and no pointer to any state.
std::atomic<bool> g_interrupted{false};

void OnInterrupt(int)
{
    // Very little may be called in signal context, but storing to a lock-free atomic is allowed,
    // so the cancel itself is left to the loop in Follow.
    g_interrupted.store(true);
}

// Ctrl-C (or a TERM) cancels the transfer, which then ends as the communicator's cancel says:
// nothing that is not yet durable is committed on the server.
class CInterruptGuard
{
public:
    CInterruptGuard()
    {
        // Cleared before the handlers go in: an interrupt left over from an earlier run cannot
        // cancel this one, and one that arrives after installation is not wiped out.
        g_interrupted.store(false);
        struct sigaction sa
        {
        };
        sa.sa_handler = &OnInterrupt;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGINT, &sa, &m_oldInt);
        ::sigaction(SIGTERM, &sa, &m_oldTerm);
    }
    ~CInterruptGuard()
    {
        ::sigaction(SIGINT, &m_oldInt, nullptr);
        ::sigaction(SIGTERM, &m_oldTerm, nullptr);
    }

private:
    // The actions found at construction, put back by the destructor whether they were the default
    // or another handler.
    struct sigaction m_oldInt
    {
    };
    struct sigaction m_oldTerm
    {
    };
};

// Decides which servers must be configured, which communicator call starts the run and which
// summary is printed.
enum class EPart
{
    Receive,
    Check,
    Send,
};

struct TOptions
{
    // Kept apart from the password so that the test for a second source does not depend on the
    // password's text.
    bool havePassword = false;
    std::string password;
};

// Fills o from the words after the command name. EX_OK means go on; any other value is an exit
// code, with its error already printed, that RunTransfer returns as it is. Words are handled from
// left to right and a password is taken as soon as its option is met, so standard input may
// already be consumed when a later word proves unknown.
int ParseOptions(const char* command, const Args& args, TOptions& o)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--password-stdin") {
            if (o.havePassword)
                return UsageError(std::string(command) + ": one password source only");
            if (!ReadPasswordFromStdin(o.password)) {
                PrintError("no password on standard input");
                return EX_FAILED;
            }
            o.havePassword = true;
        } else if (a == "--password-from-env") {
            // The variable name is the next word, so the option cannot come last. The ++i below
            // steps over that word, or the loop would take it for an option.
            if (i + 1 >= args.size())
                return UsageError(std::string(command) + ": --password-from-env needs a VARIABLE name");
            if (o.havePassword)
                return UsageError(std::string(command) + ": one password source only");
            const std::string& var = args[++i];
            const char* value = std::getenv(var.c_str());
            // A variable that is set but empty counts as not set.
            if (!value || !*value) {
                PrintError("the environment variable " + var + " is not set");
                return EX_FAILED;
            }
            // Copied before the unsetenv below, because getenv points into the environment and
            // that storage need not outlive the variable.
            o.password = value;
            o.havePassword = true;
            // Nothing started from here needs it.
            ::unsetenv(var.c_str());
        } else {
            return UsageError(std::string(command) + ": unknown argument " + a);
        }
    }
    return EX_OK;
}

// Codes without a text, RE_NONE among them, give an empty string, which RunTransfer uses as the
// start of an account's last column.
const char* ReceiveErrorText(std::uint32_t code)
{
    switch (code) {
    case RE_SESSION:
        return "Error: Could not create POP3 session.";
    case RE_CONNECT:
        return "Error: Could not connect to server.";
    case RE_LOGIN:
    case RE_LOGIN_CANCELED:
        return "Error: Could not login to server";
    case RE_DOWNLOAD:
        return "Error occurred while downloading message.";
    case RE_CONNECTION_LOST:
        return "Error: Connection with server was lost.";
    case RE_ERROR:
        return "Error occurred.";
    default:
        return "";
    }
}

// Unlike ReceiveErrorText, an unlisted code still gets a general text: RunTransfer asks only after
// it has seen a sendError other than SE_NONE.
const char* SendErrorText(std::uint32_t code)
{
    switch (code) {
    case 2:
        return "Error: No message was specified to send.";
    case 3:
        return "Error: Out of memory.";
    case 4:
        return "Error: Badly-formed body or attachments.";
    case 5:
        return "Error: Could not initiate a session with the SMTP server.";
    case 6:
        return "Error: Could not disconnect from SMTP server.";
    case 7:
        return "Error: The server did accept not the From address.";
    case 8:
        return "Error: One or more recipients of a message was not recognized by the server.";
    case 9:
        return "Error: Could not connect to the SMTP server.";
    case 10:
        return "Error: Could not open a file.";
    case 11:
        return "Error: Could not read a file.";
    case 12:
        return "Error: Could not write to a file.  Are you running out of disk space?";
    case 15:
        return "Error: No SMTP server was specified.";
    case 16:
        return "Error: Could not create a socket.";
    case 17:
    case 21:
        return "Error: Could not resolve the SMTP server hostname.";
    case 18:
        return "Error: Connected, but the server sent back a bad response.";
    case 19:
        return "Error: Could not create a thread.";
    case 20:
        return "The operation was canceled.";
    case 22:
        return "Error: Could not connection to the SMTP server.";
    default:
        return "Error occurred.";
    }
}

// Drops the blank that stays at the end when Suffix is empty, so "3 message(s) received " becomes
// "3 message(s) received".
std::string Trimmed(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// A cancel hides errors: a run with both is marked "(canceled)".
std::string Suffix(bool canceled, bool errors)
{
    return canceled ? "(canceled)" : errors ? "(errors)" : "";
}

// The receive summary of the mailbox's status line.
std::string ReceiveSummary(const TLastCommunicationStatus& st)
{
    bool errors = false;
    // One failed account is enough to mark the whole line.
    for (const TServerCommunicationStatus& r : st.servers)
        errors = errors || r.error != RE_NONE;
    // Zero counts alone do not mean there was no mail. A canceled run with nothing received falls
    // through and reads "0 message(s) received (canceled)".
    if (st.availableTotal == 0 && st.receivedTotal == 0 && st.skippedTotal == 0 && !st.canceled && !errors)
        return "No new messages";
    const std::string suffix = Suffix(st.canceled != 0, errors);
    // Waiting mail takes precedence: with 2 available and 5 received the line is "2 new message(s)
    // available", and the 5 shows in the account lines instead.
    if (st.availableTotal)
        return Trimmed(std::to_string(st.availableTotal) + " new message(s) available " + suffix);
    if (st.skippedTotal)
        return Trimmed(std::to_string(st.receivedTotal) + " message(s) received, " +
                       std::to_string(st.skippedTotal) + " skipped " + suffix);
    return Trimmed(std::to_string(st.receivedTotal) + " message(s) received " + suffix);
}

std::string SendSummary(const TLastCommunicationStatus& st)
{
    // A run that sent nothing because of an error or a cancel must not read as an empty Outbox, so
    // it goes on to "0 message(s) sent" with its suffix.
    if (st.sent == 0 && !st.canceled && st.sendError == SE_NONE)
        return "No messages to send";
    return Trimmed(std::to_string(st.sent) + " message(s) sent " +
                   Suffix(st.canceled != 0, st.sendError != SE_NONE));
}

// Send and receive in one run, as the mailbox's Check; it does not mention mail left on the server.
std::string CombinedSummary(const TLastCommunicationStatus& st)
{
    bool receiveErrors = false;
    for (const TServerCommunicationStatus& r : st.servers)
        receiveErrors = receiveErrors || r.error != RE_NONE;
    const bool errors = receiveErrors || st.sendError != SE_NONE;
    // availableTotal takes no part here, so 4 messages left on the server and nothing else still
    // give "No new messages".
    if (st.sent == 0 && st.receivedTotal == 0 && st.skippedTotal == 0 && !st.canceled && !errors)
        return "No new messages";
    const std::string suffix = Suffix(st.canceled != 0, errors);
    // Without sent mail the line is worded like a plain receive: 0 sent, 3 received and 1 skipped
    // give "3 message(s) received, 1 skipped", while 2 sent and 3 received give "2 message(s)
    // sent, 3 received".
    if (st.sent == 0) {
        if (st.skippedTotal)
            return Trimmed(std::to_string(st.receivedTotal) + " message(s) received, " +
                           std::to_string(st.skippedTotal) + " skipped " + suffix);
        return Trimmed(std::to_string(st.receivedTotal) + " message(s) received " + suffix);
    }
    if (st.skippedTotal)
        return Trimmed(std::to_string(st.sent) + " message(s) sent, " + std::to_string(st.receivedTotal) +
                       " received, " + std::to_string(st.skippedTotal) + " skipped " + suffix);
    return Trimmed(std::to_string(st.sent) + " message(s) sent, " + std::to_string(st.receivedTotal) +
                   " received " + suffix);
}

// Waits for the run, drawing its progress on a terminal, passing Ctrl-C on as a cancel.
void Follow(CCliSession& s, CMailCommunicator& comm)
{
    std::unique_ptr<CProgress> bar;
    std::uint32_t barCount = 0;
    const bool terminal = CProgress::StderrIsTerminal();
    bool cancelSent = false;
    while (comm.IsCommunicating()) {
        // The flag stays set after an interrupt, so cancelSent keeps the cancel from being
        // repeated on each pass. The loop does not leave here; it goes on until the communicator
        // reports that the run is over.
        if (g_interrupted.load() && !cancelSent) {
            comm.CancelCommunication();
            cancelSent = true;
        }
        s.Pump();
        std::uint32_t state = 0, number = 0, count = 0, bytes = 0, size = 0;
        std::string server, second;
        comm.GetCommunicationState(state, number, count, server, second, bytes, size);
        // States other than these four draw nothing, and a count of 0 would give a bar without a
        // total.
        if (terminal && count > 0 &&
            (state == CS_RECEIVING_MESSAGE || state == CS_RECEIVED_MESSAGE || state == CS_SENDING_MESSAGE ||
             state == CS_SENT_MESSAGE)) {
            // A bar is built for one total, so a changed count, say from 12 to 5, starts a new
            // one.
            if (!bar || barCount != count) {
                bar = std::make_unique<CProgress>(count, true);
                barCount = count;
            }
            bar->Update(number, number);
        }
        // Sets the pace of the polling, and with it how long an interrupt waits before it is
        // passed on: about 20 ms plus the work of one pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One more pump after the loop, since the run may end after the last pump inside it.
    s.Pump();
}

// Carries out one command from its arguments to its exit code. Option and profile errors return
// before the communicator is touched. Once started, the run is followed to its end, the session
// passwords are cleared, and then the status is printed.
int RunTransfer(CCliSession& s, EPart part, const Args& args)
{
    const char* name = part == EPart::Send ? "send" : part == EPart::Check ? "check" : "receive";
    TOptions o;
    if (const int rc = ParseOptions(name, args, o); rc != EX_OK)
        return rc;
    CMail& mail = *s.Engine().GetProfile();
    if (part == EPart::Send) {
        if (mail.GetOutgoingServer().GetIncomingServer().empty()) {
            PrintError("the profile has no outgoing server (add one with \"maileng account add NAME --smtp "
                       "HOST:PORT ...\")");
            return EX_FAILED;
        }
        if (o.havePassword)
            mail.GetOutgoingServer().SetSessionPassword(o.password);
    } else {
        // One server with a host name is enough to go on, but the loop does not stop there,
        // because a given password is set on every incoming server.
        bool any = false;
        for (CMailServer& server : mail.GetServers()) {
            any = any || !server.GetIncomingServer().empty();
            if (o.havePassword)
                server.SetSessionPassword(o.password);
        }
        // A check also sends, so the same password goes to the outgoing server; a plain receive
        // leaves that one alone.
        if (part == EPart::Check && o.havePassword)
            mail.GetOutgoingServer().SetSessionPassword(o.password);
        if (!any) {
            PrintError("the profile has no incoming account (add one with \"maileng account add NAME --pop3 "
                       "HOST:PORT ...\")");
            return EX_FAILED;
        }
    }
    o.password.assign(o.password.size(), '\0');

    CMailCommunicator& comm = *s.Engine().GetMailCommunicator();
    comm.SetConnectedState(true);
    // Installed before the start, so an interrupt that comes before the first poll is still seen
    // by Follow. The old handlers return when this function does.
    const CInterruptGuard interrupts;
    // check is the mailbox's Check: the Outbox is sent, then new mail received.
    const bool started = part == EPart::Send    ? comm.SendNow()
                         : part == EPart::Check ? comm.SendAndReceiveNow(true)
                                                : comm.ReceiveNow(false, true);
    // No run of ours exists here, so there is nothing to follow and no status to print.
    if (!started) {
        PrintError(std::string("the ") + name + " could not start (is another one running in this profile?)");
        return EX_FAILED;
    }
    Follow(s, comm);
    // The passwords given for this run go no further than the run.
    for (CMailServer& server : mail.GetServers())
        server.SetSessionPassword({});
    mail.GetOutgoingServer().SetSessionPassword({});

    // Taken after Follow has returned, when the counts are final.
    const TLastCommunicationStatus st = comm.GetLastCommunicationStatusCopy();
    // A cancel fails the command even when no error code was recorded.
    bool failed = st.canceled != 0;
    if (part == EPart::Send) {
        if (st.sendError != SE_NONE) {
            failed = true;
            PrintError(std::string("send: ") + SendErrorText(st.sendError) +
                       (st.sendErrorText.empty() ? std::string() : " " + st.sendErrorText));
        }
        std::printf("%s\n", SendSummary(st).c_str());
        return failed ? EX_FAILED : EX_OK;
    }
    // One line per account: name, server, received, skipped, available, and what went wrong.
    for (const TServerCommunicationStatus& r : st.servers) {
        // The last column is built from up to three parts joined by blanks: the text for the code,
        // the account's own error text and the cancel notice. It stays empty for an account
        // without trouble.
        std::string trouble = ReceiveErrorText(r.error);
        if (!r.errorText.empty())
            trouble += (trouble.empty() ? "" : " ") + r.errorText;
        if (r.canceled)
            trouble += std::string(trouble.empty() ? "" : " ") + "The operation was canceled.";
        // One failing account makes the exit code a failure, though the others may have received
        // their mail.
        failed = failed || r.error != RE_NONE;
        std::printf("%s\t%s\t%u\t%u\t%u\t%s\n", TsvField(r.accountName).c_str(), TsvField(r.server).c_str(),
                    r.received, r.skipped, r.available, TsvField(trouble).c_str());
    }
    // The account lines cover receiving only, so the sending half of a check reports its error
    // here.
    if (part == EPart::Check && st.sendError != SE_NONE) {
        failed = true;
        PrintError(std::string("send: ") + SendErrorText(st.sendError) +
                   (st.sendErrorText.empty() ? std::string() : " " + st.sendErrorText));
    }
    std::printf("%s\n", (part == EPart::Check ? CombinedSummary(st) : ReceiveSummary(st)).c_str());
    return failed ? EX_FAILED : EX_OK;
}
} // namespace

int CmdReceive(CCliSession& s, const Args& args)
{
    return RunTransfer(s, EPart::Receive, args);
}

int CmdCheck(CCliSession& s, const Args& args)
{
    return RunTransfer(s, EPart::Check, args);
}

int CmdSend(CCliSession& s, const Args& args)
{
    return RunTransfer(s, EPart::Send, args);
}
} // namespace cli
