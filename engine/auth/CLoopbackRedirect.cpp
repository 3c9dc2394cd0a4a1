/*
 * Receives the answer of a browser sign-in on a loopback HTTP port, or as a line pasted on another
 * descriptor. Listen opens the socket and learns its port, RedirectUri puts that port into the
 * address for the browser, and Wait loops until a code, a refusal, a cancel, a failure or the
 * timeout ends it. Listen has to succeed before the other two are useful, since they rely on the
 * m_fd and m_port it sets. Both kinds of input go through OAuth::ParseRedirect, and a browser
 * request also gets a small page in reply.
 */
#include "engine/auth/CLoopbackRedirect.h"

#include "engine/auth/OAuthCore.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr const char* kDonePage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>MailBox sign-in</title>"
    "<style>body{font-family:sans-serif;margin:4em auto;max-width:32em;text-align:center;color:#222}"
    "h1{font-size:1.4em}</style></head><body><h1>You are signed in to MailBox.</h1>"
    "<p>You can close this window.</p></body></html>";

std::string FailedPage(const std::string& message)
{
    // The message is placed inside HTML, so characters that would be read as markup are replaced
    // and show up as plain text.
    std::string escaped;
    for (const char c : message) {
        switch (c) {
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '&':
            escaped += "&amp;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>MailBox sign-in</title>"
           "<style>body{font-family:sans-serif;margin:4em auto;max-width:32em;text-align:center;color:#222}"
           "h1{font-size:1.4em}</style></head><body><h1>The sign-in did not succeed.</h1><p>" +
           escaped + "</p><p>You can close this window.</p></body></html>";
}

void Answer(int fd, const char* status, const std::string& body)
{
    const std::string head = std::string("HTTP/1.1 ") + status +
                             "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                             "Connection: close\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n";
    const std::string all = head + body;
    std::size_t done = 0;
    while (done < all.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the process. Giving up quietly is enough, because the page is a courtesy
        // and the result of Wait does not depend on it.
        const ssize_t n = ::send(fd, all.data() + done, all.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

// The request line's target of one HTTP request, read within a few seconds; false for anything else.
bool ReadTarget(int fd, std::string& target)
{
    std::string in;
    // One deadline covers the whole request, so a client that sends a byte at a time cannot
    // stretch it. The steady clock is not moved by changes to the system time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The size is tested before each read of up to 4096 bytes, so the buffer ends at 16383 + 4096
    // = 20479 bytes at most.
    while (in.find("\r\n\r\n") == std::string::npos && in.size() < 16384) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // A peer that closes early may still have sent a full request line, so what has arrived is
        // parsed instead of thrown away.
        if (n <= 0)
            break;
        in.append(buf, static_cast<std::size_t>(n));
    }
    const std::size_t eol = in.find("\r\n");
    if (eol == std::string::npos || in.compare(0, 4, "GET ") != 0)
        return false;
    // For "GET /?code=x HTTP/1.1" the search from index 4 finds the space at 12, and the 8
    // characters between are the target. A space beyond the line end belongs to a header, so that
    // request is refused.
    const std::size_t sp = in.find(' ', 4);
    if (sp == std::string::npos || sp > eol)
        return false;
    target = in.substr(4, sp - 4);
    return true;
}

} // namespace

CLoopbackRedirect::~CLoopbackRedirect()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CLoopbackRedirect::Listen(std::string& error)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        error = std::string("cannot open a socket for the sign-in: ") + std::strerror(errno);
        return false;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, and getsockname() below writes the chosen one
    // back into a.
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_fd, 8) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        // The text is built before close(), which could change errno.
        error = std::string("cannot listen on 127.0.0.1 for the sign-in: ") + std::strerror(errno);
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    m_port = ntohs(a.sin_port);
    return true;
}

std::string CLoopbackRedirect::RedirectUri() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

// Returns LR_CODE with code filled in, or another result with the reason in message. Unrelated
// requests and incomplete pasted lines do not end the wait. A pasteFd of -1 means there is no
// paste input.
CLoopbackRedirect::EResult CLoopbackRedirect::Wait(const CCancelToken& cancel, int timeoutSeconds,
                                                   const std::string& expectedState, int pasteFd,
                                                   std::string& code, std::string& message)
{
    code.clear();
    message.clear();
    if (m_fd < 0) {
        message = "The sign-in listener is not running.";
        return LR_FAILED;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // Lives outside the loop because a pasted line can arrive in several reads.
    std::string pasted;
    for (;;) {
        if (cancel.IsCancelled()) {
            message = "The sign-in was cancelled.";
            return LR_CANCELED;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            message = "No answer from the browser within " + std::to_string(timeoutSeconds) + " seconds.";
            return LR_TIMEOUT;
        }
        // poll() skips negative descriptors and reports no events for them, so a missing cancel or
        // paste descriptor needs no special case.
        pollfd p[3] = {{m_fd, POLLIN, 0}, {cancel.Fd(), POLLIN, 0}, {pasteFd, POLLIN, 0}};
        // Without a cancel descriptor nothing wakes poll() on a cancel, so the token is checked
        // every 200 ms. With one, 60 seconds is just an upper bound: 90 seconds left are waited as
        // 60 and then 30.
        const int slice = cancel.Fd() < 0 ? 200 : 60000;
        const int r = ::poll(p, 3, static_cast<int>(std::min<long long>(left.count(), slice)));
        if (r < 0 && errno != EINTR) {
            message = std::string("The sign-in listener failed: ") + std::strerror(errno);
            return LR_FAILED;
        }
        // An expired slice or an interrupting signal returns to the top, where cancel and deadline
        // are checked again.
        if (r <= 0)
            continue;
        std::string target;
        int client = -1;
        // A closed pipe may report POLLHUP without POLLIN; reading it then returns 0 and retires
        // the descriptor. When a browser connection is ready as well, it stays in the listen queue
        // for the next round.
        if (p[2].revents & (POLLIN | POLLHUP)) {
            char buf[4096];
            const ssize_t n = ::read(pasteFd, buf, sizeof buf);
            if (n <= 0) {
                pasteFd = -1; // nothing more will be pasted; the browser may still come
                continue;
            }
            pasted.append(buf, static_cast<std::size_t>(n));
            const std::size_t nl = pasted.find('\n');
            if (nl == std::string::npos)
                continue;
            target = pasted.substr(0, nl);
            pasted.erase(0, nl + 1);
        } else if (p[0].revents & POLLIN) {
            client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            if (!ReadTarget(client, target)) {
                ::close(client);
                continue;
            }
        } else {
            // A wake-up from the cancel descriptor ends here, and the check at the top of the loop
            // turns it into LR_CANCELED.
            continue;
        }
        const OAuth::ERedirect kind = OAuth::ParseRedirect(target, expectedState, code, message);
        // Browsers also ask for things such as a site icon. Those requests get a 404 and the wait
        // goes on, so they cannot use up the one answer expected.
        if (kind == OAuth::ERedirect::NoCode) {
            if (client >= 0) {
                Answer(client, "404 Not Found", FailedPage("This is not the sign-in answer."));
                ::close(client);
            }
            continue;
        }
        // client is still -1 when the answer was pasted, so there is no connection to reply to or
        // close.
        if (client >= 0) {
            if (kind == OAuth::ERedirect::Code)
                Answer(client, "200 OK", kDonePage);
            else
                Answer(client, "400 Bad Request", FailedPage(message));
            ::close(client);
        }
        return kind == OAuth::ERedirect::Code ? LR_CODE : LR_REFUSED;
    }
}
