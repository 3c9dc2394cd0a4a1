/*
 * Runs a client connection over a non-blocking TCP socket, in the clear or under TLS. Connect
 * comes first, StartTls may follow, and then WriteAll sends while ReadLine takes lines from m_buf,
 * which Fill tops up. RawRead and RawWrite hide whether TLS is on, and when the socket is not
 * ready their callers go to Wait, which applies the timeout, cancellation and the minimum rate.
 * Failures are recorded through Fail as a code and a text. Certificates are verified by OpenSSL
 * during the handshake and judged afterwards, with a pinned fingerprint as the alternative.
 */
#include "engine/net/CNetConnection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A write to a socket the peer closed raises SIGPIPE, which would end the process. OpenSSL writes
// with write(2), so MSG_NOSIGNAL cannot help; block the signal on this thread around I/O and
// swallow one that the I/O itself raised.
class CSigpipeGuard
{
public:
    CSigpipeGuard()
    {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // A SIGPIPE pending before the guard began belongs to someone else, so the destructor must
        // leave it in place.
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &m_old);
    }
    ~CSigpipeGuard()
    {
        if (!m_wasPending) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec zero{0, 0};
            // The zero timeout makes this return at once when nothing is pending. It has to run
            // before the old mask is restored, or a SIGPIPE raised by the I/O would be delivered
            // at that moment.
            while (sigtimedwait(&pipe, nullptr, &zero) > 0) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }

private:
    sigset_t m_old{};
    bool m_wasPending = false;
};

// Takes every entry off this thread's OpenSSL error queue, joined by "; ". The queue is empty
// afterwards, and so is the result when there was nothing in it.
std::string OpenSslErrors()
{
    std::string out;
    while (unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        if (!out.empty())
            out += "; ";
        out += buf;
    }
    return out;
}

// Two lower-case digits for each byte, high half first: 0xAF gives 10 and 15, hence "af".
std::string Hex(const unsigned char* p, unsigned n)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    s.reserve(std::size_t{n} * 2);
    for (unsigned i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// SHA-256 of the certificate as 64 hex digits. Empty for a null certificate or a failed digest,
// which StartTls relies on to notice a missing one.
std::string Fingerprint(X509* cert)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    if (!cert || X509_digest(cert, EVP_sha256(), md, &n) != 1)
        return {};
    return Hex(md, n);
}

// Brings a pin into the form Hex produces, so the two can be compared as strings: "AB:CD" becomes
// "abcd". Other characters are kept and simply make the comparison fail.
std::string NormalizedPin(const std::string& pin)
{
    std::string s;
    for (char c : pin) {
        if (c == ':' || c == ' ')
            continue;
        s += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    }
    return s;
}

// One client context for the process: it holds the loaded system trust store.
SSL_CTX* ClientContext()
{
    // Built once, on first use, and thread-safe as a static local. A failed creation is kept as
    // well, so later calls return null too.
    static SSL_CTX* ctx = [] {
        SSL_CTX* c = SSL_CTX_new(TLS_client_method());
        if (c) {
            SSL_CTX_set_min_proto_version(c, TLS1_2_VERSION);
            SSL_CTX_set_default_verify_paths(c);
            // The result is checked after the handshake so that a pinned certificate can be accepted;
            // the chain and host are still verified by OpenSSL and recorded.
            SSL_CTX_set_verify(c, SSL_VERIFY_NONE, nullptr);
            // Partial writes let SSL_write report progress before the whole buffer is sent, which
            // WriteAll needs to advance and to count bytes. The second mode allows a retry to pass
            // the same data at another address.
            SSL_CTX_set_mode(c, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        }
        return c;
    }();
    return ctx;
}

} // namespace

// Owns the SSL object. SSL_free does not close the descriptor set with SSL_set_fd, so Close does
// that separately.
struct CNetConnection::Tls
{
    SSL* ssl = nullptr;
    ~Tls()
    {
        if (ssl)
            SSL_free(ssl);
    }
};

CNetConnection::CNetConnection(const CCancelToken& cancel, int timeoutSeconds)
    : m_cancel(cancel), m_timeoutMs(timeoutSeconds * 1000)
{
}

CNetConnection::~CNetConnection()
{
    Close();
}

// Returns false so that a caller can record the error and leave in one statement. A later failure
// overwrites an earlier one.
bool CNetConnection::Fail(ENetError e, std::string text)
{
    m_error = e;
    m_errorText = std::move(text);
    return false;
}

// A rate or window of zero turns the check off in Wait; a negative window is taken as zero.
void CNetConnection::SetMinimumRate(std::uint32_t bytesPerSecond, int windowMs)
{
    m_minRate = bytesPerSecond;
    m_rateWindowMs = std::max(0, windowMs);
    RestartRateWindow();
}

// m_waitedMs adds up only the time spent in poll, so a caller that is slow between reads is not
// held against the server.
void CNetConnection::RestartRateWindow()
{
    m_waitedMs = 0;
    m_windowBytes = 0;
}

// Blocks until the socket is ready, or fails on cancellation, timeout or a low rate. Each call
// gets the full timeout, so it limits one stall and not a whole transfer.
bool CNetConnection::Wait(bool wantRead)
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(m_timeoutMs);
    const bool rated = m_minRate > 0 && m_rateWindowMs > 0;
    for (;;) {
        if (m_cancel.IsCancelled())
            return Fail(NE_CANCELED, "canceled");
        pollfd fds[2] = {{m_fd, static_cast<short>(wantRead ? POLLIN : POLLOUT), 0},
                         {m_cancel.Fd(), POLLIN, 0}};
        const nfds_t n = m_cancel.Fd() >= 0 ? 2 : 1;
        const auto now = clock::now();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        if (left <= 0)
            return Fail(NE_TIMEOUT, "the server did not answer in time");
        if (rated && m_waitedMs >= m_rateWindowMs) {
            // A trickle restarts the stall timeout with every byte; only the rate ends it.
            if (m_windowBytes * 1000 < std::uint64_t(m_minRate) * std::uint64_t(m_rateWindowMs))
                return Fail(NE_TOO_SLOW, "the server sent " + std::to_string(m_windowBytes) + " bytes in " +
                                             std::to_string(m_rateWindowMs / 1000) +
                                             " s, slower than the least rate accepted (" +
                                             std::to_string(m_minRate) + " bytes a second)");
            RestartRateWindow();
        }
        long long wait = left;
        // Wakes when the rate window ends, so the rate is tested then and not only at the
        // deadline.
        if (rated)
            wait = std::min<long long>(wait, m_rateWindowMs - m_waitedMs);
        // Without an eventfd the flag is polled in short slices.
        const int slice = n == 2 ? static_cast<int>(wait) : static_cast<int>(std::min<long long>(wait, 100));
        const int r = poll(fds, n, slice);
        m_waitedMs += std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - now).count();
        if (r < 0) {
            // A signal does not lengthen the wait, because the deadline was fixed before the loop.
            if (errno == EINTR)
                continue;
            return Fail(NE_IO, std::strerror(errno));
        }
        // Looked at before the socket, so cancellation wins when both are ready.
        if (n == 2 && fds[1].revents)
            return Fail(NE_CANCELED, "canceled");
        if (r > 0 && fds[0].revents)
            return true; // readable, writable, or an error/hang-up the next read reports
    }
}

// Drops an existing connection, so the object can be used again, then tries the resolved addresses
// in order until one accepts. The timeout applies to each address separately. The error reported
// is the one last recorded in the loop.
bool CNetConnection::Connect(const std::string& host, int port)
{
    Close();
    m_error = NE_OK;
    m_errorText.clear();
    RestartRateWindow();
    m_lastWasRead = false;
    if (host.empty() || port <= 0 || port > 65535)
        return Fail(NE_RESOLVE, "no server name or port");
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    const int gai = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    if (gai != 0)
        return Fail(NE_RESOLVE, gai_strerror(gai));
    std::string lastError = "no address";
    ENetError lastCode = NE_CONNECT;
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        const int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
        if (fd < 0) {
            lastError = std::strerror(errno);
            continue;
        }
        // Set before the outcome is known because Wait polls m_fd; it goes back to -1 below if
        // this address fails.
        m_fd = fd;
        if (connect(fd, ai->ai_addr, ai->ai_addrlen) == 0 || errno == EINPROGRESS) {
            if (Wait(false)) {
                // Writable only means that the attempt has ended. SO_ERROR tells whether it
                // succeeded.
                int soerr = 0;
                socklen_t len = sizeof soerr;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len);
                if (soerr == 0) {
                    const int one = 1;
                    // Sends small writes at once, without holding them back to be merged with
                    // later ones.
                    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    freeaddrinfo(list);
                    m_error = NE_OK;
                    m_errorText.clear();
                    return true;
                }
                lastError = std::strerror(soerr);
                lastCode = NE_CONNECT;
            } else {
                // A timeout here means that this address could not be reached, so it is reported
                // as a connect error and not as a server that stopped answering.
                lastCode = m_error == NE_TIMEOUT ? NE_CONNECT : m_error;
                lastError = m_error == NE_TIMEOUT ? "the connection timed out" : m_errorText;
            }
        } else {
            lastError = std::strerror(errno);
        }
        close(fd);
        m_fd = -1;
        // Other failures move on to the next address, but a cancelled attempt must not start
        // another.
        if (lastCode == NE_CANCELED)
            break;
    }
    freeaddrinfo(list);
    return Fail(lastCode, lastError);
}

// Puts TLS on a socket that Connect has opened, possibly after some plain traffic. Succeeds if
// OpenSSL verified chain and host, or if the certificate's fingerprint equals the pin.
bool CNetConnection::StartTls(const std::string& host, const std::string& pinnedSha256Hex)
{
    if (m_fd < 0)
        return Fail(NE_IO, "not connected");
    // Bytes still unread here arrived in the clear. Keeping them would let ReadLine return them
    // later as if they had come through TLS.
    if (m_pos < m_buf.size())
        return Fail(NE_TLS, "the server sent data before the TLS handshake");
    m_buf.clear();
    m_pos = 0;
    SSL_CTX* ctx = ClientContext();
    if (!ctx)
        return Fail(NE_TLS, "TLS is not available: " + OpenSslErrors());
    m_tls = std::make_unique<Tls>();
    m_tls->ssl = SSL_new(ctx);
    if (!m_tls->ssl)
        return Fail(NE_TLS, OpenSslErrors());
    SSL* ssl = m_tls->ssl;
    SSL_set_fd(ssl, m_fd);
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    in6_addr a6;
    in_addr a4;
    const bool isIp =
        inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1;
    // An address is checked against the IP entries of the certificate and sent without a server
    // name, since SNI carries host names only.
    if (isIp) {
        X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
    } else {
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
        SSL_set_tlsext_host_name(ssl, host.c_str());
    }
    // SSL_get_error also looks at the thread's error queue, so entries left by earlier calls would
    // spoil its answer.
    ERR_clear_error();
    for (;;) {
        int r;
        {
            CSigpipeGuard guard;
            r = SSL_connect(ssl);
        }
        if (r == 1)
            break;
        const int e = SSL_get_error(ssl, r);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
            // Waits in the direction OpenSSL asked for, as a handshake alternates between reading
            // and writing. Wait has already recorded the error when it fails.
            if (!Wait(e == SSL_ERROR_WANT_READ))
                return false;
            continue;
        }
        std::string why = OpenSslErrors();
        if (why.empty())
            why = e == SSL_ERROR_SYSCALL || e == SSL_ERROR_ZERO_RETURN ? "the server closed the connection"
                                                                       : "handshake failed";
        return Fail(NE_TLS, "TLS handshake failed: " + why);
    }
    // This call hands over a reference of its own, released below once the fingerprint is taken.
    // X509_free accepts null.
    X509* peer = SSL_get1_peer_certificate(ssl);
    m_peerFingerprint = Fingerprint(peer);
    X509_free(peer);
    if (m_peerFingerprint.empty())
        return Fail(NE_CERTIFICATE, "the server sent no certificate");
    const long verify = SSL_get_verify_result(ssl);
    if (verify == X509_V_OK)
        return true;
    // Reached only when verification failed. An empty pin matches nothing, so without one the
    // certificate is refused.
    const std::string pin = NormalizedPin(pinnedSha256Hex);
    if (!pin.empty() && pin == m_peerFingerprint)
        return true;
    // The text carries the fingerprint in the same form a pin is compared in, so it can be used as
    // one.
    return Fail(NE_CERTIFICATE, std::string("the server's certificate is not trusted (") +
                                    X509_verify_cert_error_string(verify) + "); SHA-256 fingerprint " +
                                    m_peerFingerprint);
}

bool CNetConnection::IsTls() const
{
    return m_tls && m_tls->ssl;
}

// Returns the number of bytes read, 0 when the peer has closed, -1 on an error already recorded by
// Fail, and -2 when the call should be repeated after waiting.
long CNetConnection::RawRead(char* p, std::size_t n)
{
    if (IsTls()) {
        ERR_clear_error();
        int r;
        {
            CSigpipeGuard guard;
            // SSL_read takes an int, so the size is capped at 1 << 30.
            r = SSL_read(m_tls->ssl, p, static_cast<int>(std::min<std::size_t>(n, 1 << 30)));
        }
        if (r > 0)
            return r;
        const int e = SSL_get_error(m_tls->ssl, r);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE)
            return -2;
        if (e == SSL_ERROR_ZERO_RETURN || (e == SSL_ERROR_SYSCALL && ERR_peek_error() == 0))
            return 0;
        Fail(NE_IO, "TLS read failed: " + OpenSslErrors());
        return -1;
    }
    const ssize_t r = recv(m_fd, p, n, 0);
    if (r >= 0)
        return r;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return -2;
    // A reset counts as the peer closing, so Fill reports NE_CLOSED for it and not NE_IO.
    if (errno == ECONNRESET)
        return 0;
    Fail(NE_IO, std::strerror(errno));
    return -1;
}

// Uses the codes of RawRead: a count, -1 for a recorded error, -2 for try again.
long CNetConnection::RawWrite(const char* p, std::size_t n)
{
    if (IsTls()) {
        ERR_clear_error();
        int r;
        {
            CSigpipeGuard guard;
            r = SSL_write(m_tls->ssl, p, static_cast<int>(std::min<std::size_t>(n, 1 << 30)));
        }
        if (r > 0)
            return r;
        const int e = SSL_get_error(m_tls->ssl, r);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE)
            return -2;
        Fail(NE_CLOSED, "the connection was lost while writing");
        return -1;
    }
    // The plain path can suppress SIGPIPE with a flag and needs no CSigpipeGuard.
    const ssize_t r = send(m_fd, p, n, MSG_NOSIGNAL);
    if (r >= 0)
        return r;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return -2;
    if (errno == EPIPE || errno == ECONNRESET)
        Fail(NE_CLOSED, "the connection was lost while writing");
    else
        Fail(NE_IO, std::strerror(errno));
    return -1;
}

// Returns true only when all of data has been handed to the socket or to TLS; after a failure part
// of it may have been sent. Empty data succeeds without touching the socket.
bool CNetConnection::WriteAll(std::string_view data)
{
    if (m_fd < 0)
        return Fail(NE_CLOSED, "not connected");
    if (m_lastWasRead) {
        // A new request: the peer's answer to it gets a window of its own.
        RestartRateWindow();
        m_lastWasRead = false;
    }
    while (!data.empty()) {
        const long r = RawWrite(data.data(), data.size());
        if (r > 0) {
            m_windowBytes += static_cast<std::uint64_t>(r);
            data.remove_prefix(static_cast<std::size_t>(r));
            continue;
        }
        if (r == -1)
            return false;
        if (!Wait(false))
            return false;
    }
    return true;
}

// Adds at least one byte to m_buf or fails. A closed connection counts as a failure, so callers
// need no separate end-of-data case.
bool CNetConnection::Fill()
{
    if (m_fd < 0)
        return Fail(NE_CLOSED, "not connected");
    // Moving the unread rest down only when at least half is consumed keeps the copying cheap:
    // with 100 bytes held, m_pos 50 triggers it and 49 does not. Views into m_buf do not survive
    // this call.
    if (m_pos > 0 && m_pos * 2 >= m_buf.size()) {
        m_buf.erase(0, m_pos);
        m_pos = 0;
    }
    constexpr std::size_t kChunk = std::size_t{64} * 1024;
    for (;;) {
        const std::size_t old = m_buf.size();
        m_buf.resize(old + kChunk);
        const long r = RawRead(m_buf.data() + old, kChunk);
        // Cuts the buffer back to what really arrived; after an error or a retry code nothing is
        // added.
        m_buf.resize(old + (r > 0 ? static_cast<std::size_t>(r) : 0));
        if (r > 0) {
            m_windowBytes += static_cast<std::uint64_t>(r);
            m_lastWasRead = true;
            return true;
        }
        if (r == 0)
            return Fail(NE_CLOSED, "the server closed the connection");
        if (r == -1)
            return false;
        // TLS may hold a whole record already; only wait when nothing is pending.
        if (IsTls() && SSL_pending(m_tls->ssl) > 0)
            continue;
        if (!Wait(true))
            return false;
    }
}

// Cannot go past the end of the buffer. An emptied buffer is reset at once, which also lets
// StartTls see that nothing is left unread.
void CNetConnection::Consume(std::size_t n)
{
    m_pos = std::min(m_buf.size(), m_pos + n);
    if (m_pos == m_buf.size()) {
        m_buf.clear();
        m_pos = 0;
    }
}

// Accepts CR LF or a bare LF and returns the line without it: for "OK\r\n" nl is 3, end is 2 and 4
// bytes are consumed. On failure line is untouched.
bool CNetConnection::ReadLine(std::string& line)
{
    std::size_t scanned = 0;
    for (;;) {
        const std::string_view b = Buffered();
        const std::size_t nl = b.find('\n', scanned);
        if (nl != std::string_view::npos) {
            std::size_t end = nl;
            if (end > 0 && b[end - 1] == '\r')
                --end;
            line.assign(b.substr(0, end));
            Consume(nl + 1);
            return true;
        }
        // Tested only while no newline has been found, so it limits how far the buffer grows; a
        // line completed by the last read may be somewhat longer.
        if (b.size() > kMaxLine)
            return Fail(NE_IO, "the server sent a line that is too long");
        // Counted from the first unread byte, so it stays right when Fill moves the buffer, and
        // bytes already searched are not searched again.
        scanned = b.size();
        if (!Fill())
            return false;
    }
}

// May be called repeatedly. TLS goes first because it still refers to the descriptor. The recorded
// error is kept, so the reason for a failure can be read after closing.
void CNetConnection::Close()
{
    m_tls.reset();
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    m_buf.clear();
    m_pos = 0;
}

// Reads the first certificate in the file and returns its fingerprint in the form StartTls
// compares pins in. Empty when the file cannot be opened or holds no readable certificate.
std::string CertificateFileFingerprint(const std::string& pemPath)
{
    FILE* f = std::fopen(pemPath.c_str(), "rb");
    if (!f)
        return {};
    X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    std::string fp = Fingerprint(cert);
    X509_free(cert);
    return fp;
}
