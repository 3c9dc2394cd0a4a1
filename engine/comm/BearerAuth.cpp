// SASL bearer-token logins of the POP3 and SMTP clients (XOAUTH2, OAUTHBEARER of RFC 7628).
// A refusal arrives as a continuation carrying base64 JSON; the server gives its final answer only
// after the client replies (an empty response for XOAUTH2, a lone 0x01 for OAUTHBEARER), so the
// client must answer it or both sides wait for ever.

#include "engine/comm/BearerAuth.h"

#include "engine/auth/OAuthCore.h"
#include "engine/auth/OAuthTokens.h"

namespace {

// RFC 2449 limits a POP3 command line to 255 octets and RFC 4954 asks SMTP clients to keep the
// initial response within the 512-octet line; larger tokens go in a continuation instead.
constexpr std::size_t kPop3Line = 255;
constexpr std::size_t kSmtpLine = 500;

// "+ base64" or a bare "+"; "+OK" is not one.
bool IsContinuation(const std::string& line)
{
    // Comparing the blank as well is what keeps "+OK" out: "+ eyJ9" matches, "+OK ready" does not.
    return line == "+" || line.rfind("+ ", 0) == 0;
}

} // namespace

// m_sasl must already hold the mechanisms the server announced; OAUTHBEARER is preferred when both
// are there. m_inSync is false while an answer is outstanding and true again once a final status
// was read. m_credentialsRefused is set only when the server turned the token down, which callers
// need to tell from other failures.
bool CPop3Client::LoginBearer(const std::string& user, const std::string& token, const std::string& host,
                              int port)
{
    m_credentialsRefused = false;
    m_failure = PF_NONE;
    const bool bearer = m_sasl.count("OAUTHBEARER") > 0;
    if (!bearer && m_sasl.count("XOAUTH2") == 0)
        return Fail(PF_ERR, "the server offers no OAuth2 login (OAUTHBEARER, XOAUTH2)");
    const std::string mech = bearer ? "OAUTHBEARER" : "XOAUTH2";
    const std::string initial = Base64Encode(bearer ? OAuth::OAuthBearerResponse(user, host, port, token)
                                                    : OAuth::XOAuth2Response(user, token));
    std::string line;
    // 6 is "AUTH " plus the blank after the mechanism, 2 is the CRLF. With XOAUTH2 that makes 6 +
    // 7 + 2 = 15, so up to 240 characters of base64 go on the same line; longer ones wait for the
    // server's "+".
    if (6 + mech.size() + initial.size() + 2 <= kPop3Line) {
        Queue("AUTH " + mech + " " + initial);
        if (!Flush())
            return false;
    } else {
        Queue("AUTH " + mech);
        if (!Flush())
            return false;
        m_inSync = false;
        if (!m_net.ReadLine(line))
            return NetFail();
        if (!IsContinuation(line)) {
            m_inSync = true;
            // The token has not been sent yet, so this refusal says nothing about it and
            // m_credentialsRefused stays false. The size test covers a bare "-ERR", which is
            // shorter than the 5 characters cut off.
            if (line.rfind("-ERR", 0) == 0)
                return Fail(PF_ERR, line.size() > 5 ? line.substr(5) : std::string());
            return Fail(PF_BAD_RESPONSE, "unexpected answer: " + line.substr(0, 200));
        }
        Queue(initial);
        if (!Flush())
            return false;
    }
    m_inSync = false;
    if (!m_net.ReadLine(line))
        return NetFail();
    if (IsContinuation(line)) {
        // The refusal: read its reason, then finish the exchange so the server answers -ERR.
        const std::string reason =
            OAuth::DescribeBearerRefusal(line.size() > 2 ? line.substr(2) : std::string());
        // "AQ==" is base64 for the single byte 0x01.
        Queue(bearer ? "AQ==" : "");
        if (!Flush())
            return false;
        std::string ignored;
        // Failing with PF_ERR is the expected end here. Any other failure, such as a lost
        // connection, is passed on as it stands and does not count against the token.
        if (!ReadStatus(&ignored)) {
            if (m_failure != PF_ERR)
                return false;
            m_credentialsRefused = true;
            // The reason from the server's JSON is reported in place of the text of its closing
            // -ERR.
            return Fail(PF_ERR, reason);
        }
        return Fail(PF_BAD_RESPONSE, "the server accepted a token it had refused");
    }
    m_inSync = true;
    if (line.rfind("+OK", 0) == 0)
        return true;
    if (line.rfind("-ERR", 0) == 0) {
        const std::string text = line.size() > 5 ? line.substr(5) : std::string();
        // Only a refusal of the credentials counts as one; [SYS/...] and [IN-USE] are other trouble.
        m_credentialsRefused =
            text.find("[IN-USE]") == std::string::npos && text.find("[SYS/") == std::string::npos;
        return Fail(PF_ERR, text);
    }
    m_inSync = false;
    return Fail(PF_BAD_RESPONSE, "unexpected answer: " + line.substr(0, 200));
}

// Same exchange as CPop3Client::LoginBearer, with 334 in the role of "+". The first 334 asks for a
// token too long for the AUTH line; one that comes after the token was sent is a refusal.
bool CSmtpClient::AuthenticateBearer(const std::string& user, const std::string& token,
                                     const std::string& host, int port)
{
    m_failure = SF_NONE;
    const bool bearer = m_auth.count("OAUTHBEARER") > 0;
    if (!bearer && m_auth.count("XOAUTH2") == 0) {
        // No reply was read, so the code is set by hand to SMTP's "authentication type not
        // supported"; otherwise the one from an earlier command would remain.
        m_lastCode = 504;
        return Fail(SF_REPLY, "the server offers no OAuth2 login (OAUTHBEARER, XOAUTH2)");
    }
    const std::string mech = bearer ? "OAUTHBEARER" : "XOAUTH2";
    const std::string initial = Base64Encode(bearer ? OAuth::OAuthBearerResponse(user, host, port, token)
                                                    : OAuth::XOAuth2Response(user, token));
    int code = 0;
    std::string text;
    // For XOAUTH2 the fixed part is again 15, leaving 485 characters; base64 comes in groups of
    // four, so 484 is the longest that fits.
    if (6 + mech.size() + initial.size() + 2 <= kSmtpLine) {
        if (!m_net.WriteAll("AUTH " + mech + " " + initial + "\r\n"))
            return NetFail();
    } else {
        if (!m_net.WriteAll("AUTH " + mech + "\r\n"))
            return NetFail();
        if (!ReadReply(code, text))
            return false;
        if (code != 334)
            return Fail(SF_REPLY, std::to_string(code) + " " + text);
        if (!m_net.WriteAll(initial + "\r\n"))
            return NetFail();
    }
    if (!ReadReply(code, text))
        return false;
    if (code == 334) {
        const std::string reason = OAuth::DescribeBearerRefusal(text);
        if (!m_net.WriteAll(bearer ? "AQ==\r\n" : "\r\n"))
            return NetFail();
        if (!ReadReply(code, text))
            return false;
        if (code / 100 == 2)
            return Fail(SF_BAD_RESPONSE, "the server accepted a token it had refused");
        // Gives the reason from the JSON followed by the final code, for example "reason (535)".
        return Fail(SF_REPLY, reason + " (" + std::to_string(code) + ")");
    }
    if (code / 100 == 2)
        return true;
    return Fail(SF_REPLY, std::to_string(code) + " " + text);
}

namespace {

// When a new sign-in is needed, Forget drops what OAuthTokens holds for this account under this
// profile. Other failures leave it alone, so a network fault does not cost the user a sign-in.
EBearerLogin Outcome(OAuthTokens::ELogin r, const CMailServer& server, const std::string& profile)
{
    if (r == OAuthTokens::ELogin::LoggedIn)
        return EBearerLogin::LoggedIn;
    if (r != OAuthTokens::ELogin::SignInNeeded)
        return EBearerLogin::Failed;
    OAuthTokens::Forget(profile, server.GetAccountName());
    return EBearerLogin::SignInNeeded;
}

} // namespace

EBearerLogin Pop3BearerLogin(CPop3Client& pop, const CMailServer& server, const std::string& profile,
                             const CCancelToken& cancel, TServerCommunicationStatus& rec)
{
    const std::string host = server.GetIncomingServer();
    const int port = server.GetPortNumber();
    std::string error;
    // OAuthTokens::Login supplies the token and the callback tries it on the open connection.
    // refused separates a token the server turned down from a login that failed for other reasons.
    const OAuthTokens::ELogin r = OAuthTokens::Login(
        server, profile, cancel,
        [&](const std::string& token, bool& refused) {
            const bool ok = pop.LoginBearer(server.GetUserName(), token, host, port);
            refused = !ok && pop.LoginRefusedForCredentials();
            return ok;
        },
        [&] { return pop.FailureText(); }, error);
    if (r == OAuthTokens::ELogin::LoggedIn)
        return EBearerLogin::LoggedIn;
    rec.errorText = error;
    // The client's failure matters only when Login gave Failed: a network failure is a lost
    // connection, anything else but PF_ERR is a session error. A plain -ERR and a needed sign-in
    // both end as RE_LOGIN.
    if (r == OAuthTokens::ELogin::Failed && pop.Failure() == CPop3Client::PF_NET)
        rec.error = RE_CONNECTION_LOST;
    else if (r == OAuthTokens::ELogin::Failed && pop.Failure() != CPop3Client::PF_ERR)
        rec.error = RE_SESSION;
    else
        rec.error = RE_LOGIN;
    pop.Abort();
    return Outcome(r, server, profile);
}

EBearerLogin SmtpBearerLogin(CSmtpClient& smtp, const CMailServer& server, const std::string& profile,
                             const CCancelToken& cancel, std::uint32_t& sendError, std::string& text)
{
    // Host and port are also part of the OAUTHBEARER response, not just of the connection.
    const std::string host = server.GetIncomingServer();
    const int port = server.GetPortNumber();
    const OAuthTokens::ELogin r = OAuthTokens::Login(
        server, profile, cancel,
        [&](const std::string& token, bool& refused) {
            const bool ok = smtp.AuthenticateBearer(server.GetUserName(), token, host, port);
            refused = !ok && smtp.AuthRefused();
            return ok;
        },
        [&] { return smtp.FailureText(); }, text);
    if (r == OAuthTokens::ELogin::LoggedIn)
        return EBearerLogin::LoggedIn;
    // Cancellation is tested first, since a cancelled login can leave a failure in the client as
    // well. The client's state is read before Abort().
    sendError = cancel.IsCancelled()                                                        ? SE_CANCELED
                : smtp.Failure() == CSmtpClient::SF_NET && r == OAuthTokens::ELogin::Failed ? SE_BAD_RESPONSE
                                                                                            : SE_SESSION;
    smtp.Abort();
    return Outcome(r, server, profile);
}
