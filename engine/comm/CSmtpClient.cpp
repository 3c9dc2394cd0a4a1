/*
 * Speaks the client side of SMTP over one network connection: connect and secure it, log in, send
 * messages, close. Commands are written straight to the connection, and their answers come back
 * through ReadReply, mostly by way of Expect, which compares the class of the code. Ehlo records
 * what the server offers, and Authenticate and Send choose their commands from that, so Connect
 * has to succeed first. Failures are left in shared fields: SF_REPLY means the server answered
 * with a refusal and the session can go on, while network errors and malformed replies make Send
 * report SO_BROKEN.
 */
#include "engine/comm/CSmtpClient.h"

#include "engine/comm/CPop3Client.h" // Base64Encode

#include <algorithm>
#include <charconv>

namespace {

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool IsAscii(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 128; });
}

// An address may not smuggle a second command or a parameter into the envelope.
bool SafeAddress(const std::string& a)
{
    return std::none_of(a.begin(), a.end(), [](char c) {
        return c == '\r' || c == '\n' || c == '<' || c == '>' || c == ' ' || c == '\t' || c == '\0';
    });
}

constexpr const char* kEhloName = "localhost";

} // namespace

CSmtpClient::CSmtpClient(const CCancelToken& cancel, int timeoutSeconds) : m_net(cancel, timeoutSeconds) {}

bool CSmtpClient::Fail(EFailure f, std::string text)
{
    m_failure = f;
    m_failureText = std::move(text);
    return false;
}

bool CSmtpClient::NetFail()
{
    return Fail(SF_NET, m_net.ErrorText());
}

// Reads one whole reply, joining its lines with newlines. "250-SIZE 1000" followed by "250 OK"
// gives code 250 and the text "SIZE 1000", newline, "OK". A hyphen after the code announces
// another line; a space or a bare code ends the reply. The limit of 1000 lines keeps a server from
// holding the client here forever.
bool CSmtpClient::ReadReply(int& code, std::string& text)
{
    text.clear();
    code = 0;
    for (int lines = 0; lines < 1000; ++lines) {
        std::string line;
        if (!m_net.ReadLine(line))
            return NetFail();
        int c = 0;
        // All three characters must be consumed as a number, so "25 " fails, and the range check
        // also rejects a signed value such as "-12".
        if (line.size() < 3 || std::from_chars(line.data(), line.data() + 3, c).ptr != line.data() + 3 ||
            c < 200 || c > 599 || (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
            return Fail(SF_BAD_RESPONSE, "unexpected answer: " + line.substr(0, 200));
        if (code != 0 && c != code)
            return Fail(SF_BAD_RESPONSE, "inconsistent reply: " + line.substr(0, 200));
        code = c;
        if (!text.empty())
            text += '\n';
        text += line.size() > 4 ? line.substr(4) : std::string();
        if (line.size() == 3 || line[3] == ' ') {
            m_lastCode = code;
            return true;
        }
    }
    return Fail(SF_BAD_RESPONSE, "endless reply");
}

// wanted is the first digit of the code: 354 / 100 is 3, so Expect(3) accepts it. Any other class
// becomes SF_REPLY, which callers use to tell a refusal from a dead session. The text is handed
// out in both cases.
bool CSmtpClient::Expect(int wanted, std::string* text)
{
    int code = 0;
    std::string t;
    if (!ReadReply(code, t))
        return false;
    if (text)
        *text = t;
    if (code / 100 == wanted)
        return true;
    return Fail(SF_REPLY, std::to_string(code) + " " + t);
}

bool CSmtpClient::Ehlo()
{
    // Cleared first because Ehlo runs again after STARTTLS, and nothing learned before encryption
    // may carry over.
    m_ext.clear();
    m_auth.clear();
    m_sizeLimit = 0;
    std::string text;
    if (!m_net.WriteAll(std::string("EHLO ") + kEhloName + "\r\n"))
        return NetFail();
    if (!Expect(2, &text)) {
        if (m_failure != SF_REPLY)
            return false;
        // A server from before EHLO.
        if (!m_net.WriteAll(std::string("HELO ") + kEhloName + "\r\n"))
            return NetFail();
        return Expect(2);
    }
    std::size_t pos = text.find('\n'); // the first line is the greeting
    while (pos != std::string::npos) {
        const std::size_t next = text.find('\n', pos + 1);
        const std::string line =
            Upper(text.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1));
        pos = next;
        // Splitting at '=' as well as at a space accepts the older form "AUTH=PLAIN LOGIN": the
        // key is AUTH and the methods are PLAIN and LOGIN. A line with neither, such as
        // PIPELINING, is taken whole as the key.
        const std::size_t sp = line.find_first_of(" =");
        const std::string key = line.substr(0, sp);
        m_ext.insert(key);
        if (key == "AUTH" && sp != std::string::npos) {
            std::size_t p = sp + 1;
            while (p < line.size()) {
                std::size_t q = line.find(' ', p);
                if (q == std::string::npos)
                    q = line.size();
                if (q > p)
                    m_auth.insert(line.substr(p, q - p));
                p = q + 1;
            }
        } else if (key == "SIZE" && sp != std::string::npos) {
            // If no number follows, from_chars leaves the limit at 0.
            std::from_chars(line.data() + sp + 1, line.data() + line.size(), m_sizeLimit);
        }
    }
    return true;
}

bool CSmtpClient::Connect(const std::string& host, int port, EServerSecurity security,
                          const std::string& pinnedSha256)
{
    m_failure = SF_NONE;
    m_failureText.clear();
    if (!m_net.Connect(host, port))
        return NetFail();
    // With SEC_TLS the handshake comes before the greeting is read; with SEC_STARTTLS the greeting
    // and a first EHLO pass in plain text and the connection is upgraded below. If the upgrade is
    // not offered or is refused, Connect fails and does not go on unencrypted.
    if (security == SEC_TLS && !m_net.StartTls(host, pinnedSha256))
        return NetFail();
    if (!Expect(2) || !Ehlo())
        return false;
    if (security == SEC_STARTTLS) {
        if (!m_ext.count("STARTTLS"))
            return Fail(SF_NO_STARTTLS, "the server does not offer STARTTLS");
        if (!m_net.WriteAll("STARTTLS\r\n"))
            return NetFail();
        if (!Expect(2))
            return m_failure == SF_REPLY
                       ? Fail(SF_NO_STARTTLS, "the server refused STARTTLS: " + m_failureText)
                       : false;
        if (!m_net.StartTls(host, pinnedSha256))
            return NetFail();
        if (!Ehlo())
            return false;
    }
    return true;
}

bool CSmtpClient::Authenticate(const std::string& user, const std::string& password)
{
    m_failure = SF_NONE;
    if (m_auth.count("PLAIN")) {
        // PLAIN sends three fields separated by zero bytes. The first, the identity to act as, is
        // empty, so the token starts with a zero byte. The zeros are built with std::string(1,
        // '\0') because a literal would end at them.
        const std::string token = Base64Encode(std::string(1, '\0') + user + std::string(1, '\0') + password);
        if (!m_net.WriteAll("AUTH PLAIN " + token + "\r\n"))
            return NetFail();
        return Expect(2);
    }
    if (m_auth.count("LOGIN")) {
        if (!m_net.WriteAll("AUTH LOGIN\r\n"))
            return NetFail();
        if (!Expect(3))
            return false;
        if (!m_net.WriteAll(Base64Encode(user) + "\r\n"))
            return NetFail();
        if (!Expect(3))
            return false;
        if (!m_net.WriteAll(Base64Encode(password) + "\r\n"))
            return NetFail();
        return Expect(2);
    }
    // No command was sent, so the last code is set by hand; otherwise it would still belong to an
    // earlier reply.
    m_lastCode = 504;
    return Fail(SF_REPLY, "the server offers no login method this program knows (PLAIN, LOGIN)");
}

CSmtpClient::ESendOutcome CSmtpClient::Send(const std::string& from,
                                            const std::vector<std::string>& recipients, const TSmtpData& data,
                                            std::vector<std::string>& refused,
                                            const std::function<void(std::size_t)>& progress)
{
    refused.clear();
    m_failure = SF_NONE;
    m_failureText.clear();
    // Ends a refused transaction so that the next message can use the session. The RSET reply
    // overwrites m_lastCode, so the refusal is saved and put back for the caller. If RSET itself
    // fails, the state of the server is unknown and the session counts as broken.
    const auto reset = [&](ESendOutcome outcome) {
        const EFailure f = m_failure;
        const std::string t = m_failureText;
        const int code = m_lastCode;
        if (!m_net.WriteAll("RSET\r\n") || !Expect(2))
            return SO_BROKEN;
        m_failure = f;
        m_failureText = t;
        m_lastCode = code;
        return outcome;
    };
    // Local checks come before the first write, so these returns need no RSET. An empty sender
    // passes and gives "MAIL FROM:<>", the null sender of SMTP.
    if (!SafeAddress(from)) {
        Fail(SF_REPLY, "the sender address is not valid: " + from);
        return SO_SENDER_REFUSED;
    }
    const bool utf8 = !IsAscii(from) || std::any_of(recipients.begin(), recipients.end(),
                                                    [](const std::string& r) { return !IsAscii(r); });
    std::string mail = "MAIL FROM:<" + from + ">";
    if (data.eightBit && m_ext.count("8BITMIME"))
        mail += " BODY=8BITMIME";
    if (utf8 && m_ext.count("SMTPUTF8"))
        mail += " SMTPUTF8";
    if (m_ext.count("SIZE"))
        mail += " SIZE=" + std::to_string(data.size);
    mail += "\r\n";

    std::vector<std::string> sendable;
    for (const std::string& r : recipients) {
        if (SafeAddress(r) && !r.empty())
            sendable.push_back(r);
        else
            refused.push_back(r);
    }
    // One unusable recipient stops the message for all of them: with two recipients, one
    // containing a space, nothing is sent and refused holds that one.
    if (!refused.empty() || sendable.empty()) {
        Fail(SF_REPLY, sendable.empty() && refused.empty() ? "the message has no recipient"
                                                           : "a recipient address is not valid");
        return SO_RECIPIENT_REFUSED;
    }

    // With PIPELINING the envelope goes in one write; DATA waits for every answer, so that a
    // refused recipient never lets a message out to the others.
    const bool pipelined = m_ext.count("PIPELINING") > 0;
    if (pipelined) {
        std::string batch = mail;
        for (const std::string& r : sendable)
            batch += "RCPT TO:<" + r + ">\r\n";
        if (!m_net.WriteAll(batch)) {
            NetFail();
            return SO_BROKEN;
        }
    } else if (!m_net.WriteAll(mail)) {
        NetFail();
        return SO_BROKEN;
    }
    bool senderOk = Expect(2);
    if (!senderOk && m_failure != SF_REPLY)
        return SO_BROKEN;
    const std::string senderFailure = m_failureText;
    // When pipelined, the RCPT commands are already out and their answers must be read first, or
    // the RSET would take one of them as its own.
    if (!senderOk && !pipelined)
        return reset(SO_SENDER_REFUSED);
    std::string firstRefusal;
    // Reads exactly one answer per recipient in the order sent, and goes on after a refusal so
    // that refused lists each one. The first refusal text is kept for the report.
    for (const std::string& r : sendable) {
        if (!pipelined && !m_net.WriteAll("RCPT TO:<" + r + ">\r\n")) {
            NetFail();
            return SO_BROKEN;
        }
        if (!Expect(2)) {
            if (m_failure != SF_REPLY)
                return SO_BROKEN;
            refused.push_back(r);
            if (firstRefusal.empty())
                firstRefusal = m_failureText;
        }
    }
    // Recipients are often refused just because the sender was, so the sender's failure is
    // restored and reported in their place.
    if (!senderOk) {
        m_failure = SF_REPLY;
        m_failureText = senderFailure;
        return reset(SO_SENDER_REFUSED);
    }
    if (!refused.empty()) {
        m_failure = SF_REPLY;
        m_failureText = firstRefusal;
        return reset(SO_RECIPIENT_REFUSED);
    }
    if (!m_net.WriteAll("DATA\r\n")) {
        NetFail();
        return SO_BROKEN;
    }
    if (!Expect(3)) {
        if (m_failure != SF_REPLY)
            return SO_BROKEN;
        return reset(SO_DATA_REFUSED);
    }
    constexpr std::size_t kChunk = std::size_t{64} * 1024;
    // Nothing is added after the loop, so data.data must already end with the line holding a
    // single dot, or the server would keep waiting. For 150000 bytes progress reports 65536,
    // 131072 and 150000.
    for (std::size_t off = 0; off < data.data.size(); off += kChunk) {
        if (!m_net.WriteAll(std::string_view(data.data).substr(off, kChunk))) {
            NetFail();
            return SO_BROKEN;
        }
        if (progress)
            progress(std::min(data.data.size(), off + kChunk));
    }
    // The final answer may take a while (the server checks the message); RFC 5321 allows minutes.
    const int normal = m_net.TimeoutMs();
    // Five times the normal timeout, at most 600 s, but never below the normal one: 60 s becomes
    // 300 s, 150 s becomes 600 s, and 700 s stays. The old value is restored before the result is
    // looked at, so every path below has it again.
    m_net.SetTimeoutMs(std::max(normal, std::min(normal * 5, 600 * 1000)));
    const bool accepted = Expect(2);
    m_net.SetTimeoutMs(normal);
    if (accepted)
        return SO_SENT;
    if (m_failure != SF_REPLY)
        return SO_BROKEN;
    return reset(SO_DATA_REFUSED);
}

// Closes the connection whether or not the server answers QUIT; the result only tells if the
// goodbye was confirmed.
bool CSmtpClient::Quit()
{
    const bool ok = m_net.WriteAll("QUIT\r\n") && Expect(2);
    m_net.Close();
    return ok;
}

// Closes without QUIT, for sessions that are broken or cancelled, where waiting for an answer
// would be pointless.
void CSmtpClient::Abort()
{
    m_net.Close();
}
