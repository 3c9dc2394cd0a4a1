/*
 * Speaks the client side of POP3 over m_net: connecting with optional TLS, logging in, listing
 * messages and ending the session. Commands are collected by Queue, sent by Flush and answered one
 * by one through ReadStatus, followed by ReadMultiline where the answer has a body. Command wraps
 * the three steps for a single command. Connect comes first, since it reads the capabilities that
 * Login and List choose their commands by. Methods return false on failure and leave the reason in
 * m_failure and m_failureText, and m_inSync tells whether the last answer was read to its end.
 */
#include "engine/comm/CPop3Client.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <openssl/evp.h>

namespace {

bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(s[i])) !=
            std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Accepts only a string that is a number from end to end: "12a", "-1" and an empty string fail, as
// does a value too big for T, such as 4294967296 for 32 bits.
template <typename T> bool ParseUnsigned(std::string_view s, T& v)
{
    if (s.empty())
        return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseU32(std::string_view s, std::uint32_t& v)
{
    return ParseUnsigned(s, v);
}
bool ParseU64(std::string_view s, std::uint64_t& v)
{
    return ParseUnsigned(s, v);
}

// "n token" lines of UIDL and LIST.
bool SplitPair(std::string_view line, std::uint32_t& n, std::string_view& rest)
{
    // Message numbers start at 1, so 0 is refused. "3 abc \r" gives n = 3 and rest = "abc"; a line
    // with nothing after the number fails.
    const std::size_t sp = line.find(' ');
    if (sp == std::string_view::npos || !ParseU32(line.substr(0, sp), n) || n == 0)
        return false;
    rest = line.substr(sp + 1);
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r'))
        rest.remove_suffix(1);
    return !rest.empty();
}

bool ValidUidl(std::string_view u)
{
    // POP3 allows ids of 1 to 70 printable characters without spaces.
    if (u.empty() || u.size() > 70)
        return false;
    return std::all_of(u.begin(), u.end(), [](char c) { return c >= 0x21 && c <= 0x7E; });
}

} // namespace

std::string Base64Encode(const std::string& bytes)
{
    // Four characters for each started group of 3 bytes, plus one for the NUL that EVP_EncodeBlock
    // appends. For 5 bytes that is 8 + 1 = 9, and the resize to the returned length of 8 drops the
    // NUL again.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(std::max(n, 0)));
    return out;
}

CPop3Client::CPop3Client(const CCancelToken& cancel, int timeoutSeconds) : m_net(cancel, timeoutSeconds) {}

// Always returns false, so a caller can record the failure and return in one statement.
bool CPop3Client::Fail(EFailure f, std::string text)
{
    m_failure = f;
    m_failureText = std::move(text);
    return false;
}

bool CPop3Client::NetFail()
{
    return Fail(PF_NET, m_net.ErrorText());
}

void CPop3Client::Queue(const std::string& command)
{
    m_out += command;
    m_out += "\r\n";
    ++m_queued;
}

bool CPop3Client::Flush()
{
    if (m_out.empty())
        return true;
    // With no answer outstanding the buffer must be empty. A stray line would otherwise be taken
    // for the answer to the next command and shift every later one.
    if (m_awaiting == 0 && !m_net.Buffered().empty()) {
        m_out.clear();
        m_queued = 0;
        m_inSync = false;
        return Fail(PF_BAD_RESPONSE, "the server sent a line nobody asked for: " +
                                         std::string(m_net.Buffered().substr(0, 200)));
    }
    const bool ok = m_net.WriteAll(m_out);
    m_out.clear();
    // UIDL and LIST sent together make this 2, and each ReadStatus takes one off.
    m_awaiting += m_queued;
    m_queued = 0;
    return ok || NetFail();
}

bool CPop3Client::ReadStatus(std::string* text)
{
    std::string line;
    m_inSync = false;
    if (!m_net.ReadLine(line))
        return NetFail();
    // The greeting answers no command, so the count may already be 0 here.
    if (m_awaiting > 0)
        --m_awaiting;
    if (StartsWithNoCase(line, "+OK")) {
        m_inSync = true;
        if (text)
            *text = line.size() > 4 ? line.substr(4) : std::string();
        return true;
    }
    if (StartsWithNoCase(line, "-ERR")) {
        // A refusal is still a complete answer, so the connection remains usable for the next
        // command.
        m_inSync = true;
        std::string t = line.size() > 5 ? line.substr(5) : std::string();
        if (text)
            *text = t;
        return Fail(PF_ERR, t);
    }
    return Fail(PF_BAD_RESPONSE, "unexpected answer: " + line.substr(0, 200));
}

// Hands the body to sink piece by piece, without the stuffed dots and the end mark. Pieces follow
// the network buffer, not lines, and point into it, so sink must copy what it wants to keep.
// lineStart carries over between pieces, so a dot is recognized even when its line break came with
// the previous read.
bool CPop3Client::ReadMultiline(const Sink& sink, std::uint64_t limit,
                                const std::function<void(std::uint64_t)>& progress)
{
    m_inSync = false;
    bool lineStart = true;
    std::uint64_t total = 0;
    std::uint64_t reported = 0;
    for (;;) {
        std::string_view b = m_net.Buffered();
        bool needMore = b.empty();
        while (!b.empty()) {
            if (lineStart && b.front() == '.') {
                // ".CRLF" (or ".LF") ends the response; any other leading dot was stuffed.
                if (b.size() < 2 || (b[1] == '\r' && b.size() < 3)) {
                    // The buffer is not empty here, so only this flag makes the loop fetch more;
                    // without it the same bytes would be looked at forever.
                    needMore = true;
                    break;
                }
                if (b[1] == '\n' || (b[1] == '\r' && b[2] == '\n')) {
                    m_net.Consume(b[1] == '\n' ? 2 : 3);
                    m_inSync = true;
                    if (progress)
                        progress(total);
                    return true;
                }
                // Drops just the stuffing: "..hi" reaches the sink as ".hi". Clearing lineStart
                // keeps the second dot from being treated the same way.
                m_net.Consume(1);
                b = m_net.Buffered();
                lineStart = false;
                continue;
            }
            // Only a line that starts with a dot needs attention: hand on up to the next one in one go.
            const std::size_t dot = b.find("\n.");
            const std::size_t take = dot == std::string_view::npos ? b.size() : dot + 1;
            // Tested before the piece is handed on, so sink never gets more than limit bytes. The
            // rest of the response stays unread and m_inSync stays false.
            if (total + take > limit)
                return Fail(PF_TOO_LARGE, "the response goes on past " + std::to_string(limit) + " bytes");
            sink(b.substr(0, take));
            total += take;
            lineStart = b[take - 1] == '\n';
            m_net.Consume(take);
            b = m_net.Buffered();
        }
        // Reports at steps of at least 64 KB; the exact total follows at the end mark.
        if (progress && total - reported >= std::size_t{64} * 1024) {
            reported = total;
            progress(reported);
        }
        if (needMore || b.empty()) {
            if (!m_net.Fill())
                return NetFail();
        }
    }
}

bool CPop3Client::ReadMultiline(std::string& body, std::size_t limit)
{
    body.clear();
    return ReadMultiline([&](std::string_view piece) { body.append(piece); }, limit);
}

bool CPop3Client::Command(const std::string& command, std::string* text)
{
    Queue(command);
    return Flush() && ReadStatus(text);
}

bool CPop3Client::ReadCapa()
{
    // Emptied first, so the second reading after STLS replaces the earlier answer instead of
    // adding to it.
    m_caps.clear();
    m_sasl.clear();
    if (!Command("CAPA")) {
        // An old server without CAPA: nothing is offered (no pipelining, no STLS).
        if (m_failure == PF_ERR) {
            m_failure = PF_NONE;
            return true;
        }
        return false;
    }
    std::string body;
    if (!ReadMultiline(body, std::size_t{64} * 1024))
        return false;
    std::size_t pos = 0;
    while (pos < body.size()) {
        std::size_t nl = body.find('\n', pos);
        if (nl == std::string::npos)
            nl = body.size();
        std::string line = body.substr(pos, nl - pos);
        pos = nl + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string up = Upper(line);
        const std::size_t sp = up.find(' ');
        const std::string key = up.substr(0, sp);
        if (key.empty())
            continue;
        m_caps.insert(key);
        // "SASL PLAIN LOGIN" puts SASL into m_caps and PLAIN and LOGIN into m_sasl. Repeated
        // spaces yield no empty names.
        if (key == "SASL" && sp != std::string::npos) {
            std::size_t p = sp + 1;
            while (p < up.size()) {
                std::size_t q = up.find(' ', p);
                if (q == std::string::npos)
                    q = up.size();
                if (q > p)
                    m_sasl.insert(up.substr(p, q - p));
                p = q + 1;
            }
        }
    }
    return true;
}

bool CPop3Client::Connect(const std::string& host, int port, EServerSecurity security,
                          const std::string& pinnedSha256)
{
    m_failure = PF_NONE;
    m_failureText.clear();
    m_out.clear();
    m_queued = 0;
    m_awaiting = 0;
    if (!m_net.Connect(host, port))
        return NetFail();
    // With SEC_TLS the handshake comes before the greeting; with SEC_STARTTLS the greeting and the
    // first CAPA are read in plain text.
    if (security == SEC_TLS && !m_net.StartTls(host, pinnedSha256))
        return NetFail();
    std::string greeting;
    if (!ReadStatus(&greeting))
        return false;
    if (!ReadCapa())
        return false;
    if (security == SEC_STARTTLS) {
        if (m_caps.count("STLS") == 0)
            return Fail(PF_NO_STLS, "the server does not offer STLS");
        // Only a refusal becomes PF_NO_STLS; a network failure or a garbled answer keeps its own
        // code. In no case does the session go on unencrypted.
        if (!Command("STLS"))
            return m_failure == PF_ERR ? Fail(PF_NO_STLS, "the server refused STLS: " + m_failureText)
                                       : false;
        if (!m_net.StartTls(host, pinnedSha256))
            return NetFail();
        // What the server said before TLS is not to be trusted: ask again.
        if (!ReadCapa())
            return false;
    }
    return true;
}

bool CPop3Client::Login(const std::string& user, const std::string& password)
{
    m_credentialsRefused = false;
    std::string text;
    bool ok;
    // PLAIN sends an empty authorization name, the user and the password, separated by NUL bytes,
    // in one command. Without it USER and PASS are used, and PASS is not sent if USER was refused.
    if (m_sasl.count("PLAIN")) {
        ok = Command("AUTH PLAIN " +
                         Base64Encode(std::string(1, '\0') + user + std::string(1, '\0') + password),
                     &text);
    } else {
        ok = Command("USER " + user, &text) && Command("PASS " + password, &text);
    }
    if (ok)
        return true;
    if (m_failure == PF_ERR) {
        // With RESP-CODES a locked mailbox or a server fault says so; those are not a wrong password.
        const std::string up = Upper(text);
        // "[IN-USE]" or "[SYS/TEMP]" leaves this false, and so does a network failure, since none
        // of them says anything about the password.
        m_credentialsRefused =
            up.find("[IN-USE]") == std::string::npos && up.find("[SYS/") == std::string::npos;
    }
    return false;
}

bool CPop3Client::List(std::vector<TPop3Listing>& out)
{
    out.clear();
    // With pipelining both commands go out in one write; otherwise LIST waits until the UIDL body
    // has been read.
    const bool pipelined = SupportsPipelining();
    Queue("UIDL");
    if (pipelined)
        Queue("LIST");
    if (!Flush())
        return false;
    std::string uidlBody;
    if (!ReadStatus()) {
        if (m_failure != PF_ERR)
            return false;
        const std::string why = m_failureText;
        // LIST was already sent, so its answer is read and thrown away; left in the stream, it
        // would be taken for the answer to the next command.
        if (pipelined && (!ReadStatus() || !ReadMultiline(uidlBody, 1 << 26)))
            return false;
        return Fail(PF_NO_UIDL, "the server cannot list unique message ids: " + why);
    }
    if (!ReadMultiline(uidlBody, 1 << 26))
        return false;
    if (!pipelined) {
        Queue("LIST");
        if (!Flush())
            return false;
    }
    std::string listBody;
    if (!ReadStatus() || !ReadMultiline(listBody, 1 << 26))
        return false;

    // The UIDL lines decide which messages exist and LIST only adds sizes: "1 abc" and "1 1200"
    // become message 1 with id abc and size 1200. A number found only in LIST is ignored. The map
    // also puts the result in ascending order.
    std::map<std::uint32_t, TPop3Listing> byNumber;
    auto eachLine = [](const std::string& body, const auto& fn) {
        std::size_t pos = 0;
        while (pos < body.size()) {
            std::size_t nl = body.find('\n', pos);
            if (nl == std::string::npos)
                nl = body.size();
            fn(std::string_view(body).substr(pos, nl - pos));
            pos = nl + 1;
        }
    };
    bool bad = false;
    eachLine(uidlBody, [&](std::string_view line) {
        std::uint32_t n = 0;
        std::string_view rest;
        if (!SplitPair(line, n, rest) || !ValidUidl(rest)) {
            bad = true;
            return;
        }
        byNumber[n].number = n;
        byNumber[n].uidl = std::string(rest);
    });
    eachLine(listBody, [&](std::string_view line) {
        std::uint32_t n = 0;
        std::uint64_t size = 0;
        std::string_view rest;
        if (!SplitPair(line, n, rest)) {
            bad = true;
            return;
        }
        // Only the first word is the size; a server may add more after it.
        const std::size_t sp = rest.find(' ');
        if (!ParseU64(rest.substr(0, sp), size)) {
            bad = true;
            return;
        }
        const auto it = byNumber.find(n);
        if (it != byNumber.end())
            it->second.size = size;
    });
    // One unreadable line rejects the whole list, and out stays empty.
    if (bad)
        return Fail(PF_BAD_RESPONSE, "the server's message list cannot be read");
    // Every holder of a shared id is marked, the first included: with the ids a, b, a these are
    // messages 1 and 3.
    std::map<std::string, int> uses;
    for (const auto& [n, item] : byNumber)
        ++uses[item.uidl];
    for (auto& [n, item] : byNumber) {
        item.uidlRepeated = uses[item.uidl] > 1;
        out.push_back(std::move(item));
    }
    return true;
}

// A POP3 server carries out the deletions only on QUIT, so true means it confirmed the end of the
// session. The connection is closed either way.
bool CPop3Client::Quit()
{
    const bool ok = Command("QUIT");
    m_net.Close();
    return ok;
}

// Closes without QUIT, so by the protocol the server drops the deletions marked in this session.
void CPop3Client::Abort()
{
    m_out.clear();
    m_queued = 0;
    m_awaiting = 0;
    m_net.Close();
}
