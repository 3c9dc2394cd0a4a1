#pragma once
// A small POP3 client (RFC 1939, CAPA/RESP-CODES/PIPELINING of RFC 2449, STLS of RFC 2595, SASL
// PLAIN of RFC 5034) over CNetConnection. Commands may be queued ahead of their responses
// (pipelining): Queue + Flush write, ReadStatus / ReadMultiline read the responses in order.
// Communication thread only.

#include "config/CMailServer.h"
#include "engine/net/CNetConnection.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

struct TPop3Listing
{
    std::uint32_t number = 0;
    std::uint64_t size = 0; // as announced; a server may lie about it
    std::string uidl;
    // The server gave this UIDL to more than one message of the listing, so the UIDL alone cannot
    // tell which of them was stored before.
    bool uidlRepeated = false;
};

class CPop3Client
{
public:
    enum EFailure
    {
        PF_NONE = 0,
        PF_NET,          // the connection failed: see Net().Error()
        PF_ERR,          // the server answered -ERR (its text is in FailureText)
        PF_BAD_RESPONSE, // the server answered something that is not POP3
        PF_NO_STLS,      // STLS was required and the server does not offer or refuses it
        PF_NO_UIDL,      // the server cannot give unique ids, so new mail cannot be told apart
        PF_TOO_LARGE,    // a multi-line response went on past its limit; the session is out of step
    };

    CPop3Client(const CCancelToken& cancel, int timeoutSeconds);

    // Connects, reads the greeting, reads CAPA, and for SEC_STARTTLS / SEC_TLS sets up TLS.
    bool Connect(const std::string& host, int port, EServerSecurity security,
                 const std::string& pinnedSha256);
    // AUTH PLAIN when offered, else USER/PASS. False with PF_ERR when the server refused; then
    // LoginRefusedForCredentials tells a wrong password from a locked mailbox or server trouble.
    bool Login(const std::string& user, const std::string& password);
    bool LoginRefusedForCredentials() const { return m_credentialsRefused; }
    // OAuth2 bearer token: AUTH OAUTHBEARER (RFC 7628) when offered, else AUTH XOAUTH2; host and port
    // go into OAUTHBEARER's message. A refused token leaves the session usable for another try, with
    // LoginRefusedForCredentials set and the server's decoded refusal in FailureText. PF_ERR without
    // either mechanism offered. (BearerAuth.cpp)
    bool LoginBearer(const std::string& user, const std::string& token, const std::string& host, int port);

    // UIDL + LIST (pipelined when offered): every message with its number, size and unique id, in
    // the server's order; messages sharing a UIDL are all listed, marked uidlRepeated.
    bool List(std::vector<TPop3Listing>& out);

    bool SupportsPipelining() const { return m_caps.count("PIPELINING") > 0; }
    const std::set<std::string>& Capabilities() const { return m_caps; }

    // Pipelining primitives.
    void Queue(const std::string& command); // without CRLF
    // Writes what Queue gathered. False with PF_BAD_RESPONSE when, with no answer outstanding, the
    // server has sent something nobody asked for: whatever follows could be taken for the answer.
    bool Flush();
    // One status line: +OK (true), -ERR (false, PF_ERR) or anything else (false, PF_BAD_RESPONSE).
    bool ReadStatus(std::string* text = nullptr);
    // The body of a multi-line response whose +OK line was read: dot-unstuffed, with the line
    // endings the server sent, without the terminating line, handed to sink piece by piece as it
    // arrives (nothing is gathered here). progress(bytes) every 64 KB. More than limit bytes:
    // false with PF_TOO_LARGE, the rest unread.
    using Sink = std::function<void(std::string_view)>;
    bool ReadMultiline(const Sink& sink, std::uint64_t limit,
                       const std::function<void(std::uint64_t)>& progress = {});
    // The same, gathered into body (small responses: CAPA, UIDL, LIST).
    bool ReadMultiline(std::string& body, std::size_t limit);

    // QUIT: commits the deletions of this session. False when the server did not confirm it.
    bool Quit();
    // Drops the connection without QUIT, so no deletion of this session is committed.
    void Abort();

    // The last response was read to its end, so the session can still be closed politely.
    bool InSync() const { return m_inSync; }
    EFailure Failure() const { return m_failure; }
    const std::string& FailureText() const { return m_failureText; }
    CNetConnection& Net() { return m_net; }

private:
    bool Command(const std::string& command, std::string* text = nullptr);
    bool Fail(EFailure f, std::string text);
    bool NetFail();
    bool ReadCapa();

    CNetConnection m_net;
    std::set<std::string> m_caps;
    std::set<std::string> m_sasl;
    std::string m_out;
    bool m_credentialsRefused = false;
    bool m_inSync = true;
    std::size_t m_queued = 0;   // commands in m_out
    std::size_t m_awaiting = 0; // commands written and not yet answered
    EFailure m_failure = PF_NONE;
    std::string m_failureText;
};

// Base64 of bytes (for SASL), no line breaks.
std::string Base64Encode(const std::string& bytes);
