#pragma once
// A small SMTP client (RFC 5321 with EHLO, STARTTLS of RFC 3207, AUTH PLAIN/LOGIN of RFC 4954,
// PIPELINING of RFC 2920 for the envelope, 8BITMIME, SIZE) over CNetConnection.
// Communication thread only.

#include "config/CMailServer.h"
#include "engine/comm/SmtpData.h"
#include "engine/net/CNetConnection.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

class CSmtpClient
{
public:
    enum EFailure
    {
        SF_NONE = 0,
        SF_NET,          // the connection failed: see Net().Error()
        SF_REPLY,        // the server refused (LastCode / FailureText)
        SF_BAD_RESPONSE, // the server answered something that is not SMTP
        SF_NO_STARTTLS,  // STARTTLS was required and is not offered or was refused
    };
    enum ESendOutcome
    {
        SO_SENT,
        SO_SENDER_REFUSED,
        SO_RECIPIENT_REFUSED, // refused holds the addresses; nothing was transmitted
        SO_DATA_REFUSED,      // the server refused the message itself
        SO_BROKEN,            // the session is unusable (Failure tells why)
    };

    CSmtpClient(const CCancelToken& cancel, int timeoutSeconds);

    // Connects, reads the greeting, EHLO (HELO for an old server), STARTTLS when asked.
    bool Connect(const std::string& host, int port, EServerSecurity security,
                 const std::string& pinnedSha256);
    bool AuthOffered() const { return !m_auth.empty(); }
    // AUTH PLAIN, else LOGIN. False with SF_REPLY when refused (AuthRefused()), or SF_NET.
    bool Authenticate(const std::string& user, const std::string& password);
    // OAuth2 bearer token: AUTH OAUTHBEARER when offered, else XOAUTH2; a refused token is SF_REPLY
    // with AuthRefused() and the server's decoded refusal in FailureText. (BearerAuth.cpp)
    bool AuthenticateBearer(const std::string& user, const std::string& token, const std::string& host,
                            int port);
    bool AuthRefused() const { return m_failure == SF_REPLY && m_lastCode >= 500 && m_lastCode != 504; }

    // One message. progress(bytes sent) while the data is written. After anything but SO_SENT
    // and SO_BROKEN the session has been reset (RSET) and can take the next message.
    ESendOutcome Send(const std::string& from, const std::vector<std::string>& recipients,
                      const TSmtpData& data, std::vector<std::string>& refused,
                      const std::function<void(std::size_t)>& progress = {});

    bool Quit();
    void Abort();

    EFailure Failure() const { return m_failure; }
    const std::string& FailureText() const { return m_failureText; }
    int LastCode() const { return m_lastCode; }
    CNetConnection& Net() { return m_net; }

private:
    // Reads one (possibly multi-line) reply: its code and text (lines joined by newlines).
    bool ReadReply(int& code, std::string& text);
    bool Expect(int wanted, std::string* text = nullptr); // reply class: 2 or 3 (wanted / 100)
    bool Ehlo();
    bool Fail(EFailure f, std::string text);
    bool NetFail();

    CNetConnection m_net;
    std::set<std::string> m_ext;
    std::set<std::string> m_auth;
    std::uint64_t m_sizeLimit = 0;
    EFailure m_failure = SF_NONE;
    std::string m_failureText;
    int m_lastCode = 0;
};
