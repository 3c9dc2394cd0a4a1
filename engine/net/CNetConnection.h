#pragma once
// One TCP connection to a mail server, optionally under TLS, with a cancel token and a stall
// timeout on every wait. Used by the POP3 and SMTP clients on the communication thread; one
// thread at a time (Cancel() of the token is the only cross-thread call).
//
// TLS peers are verified against the system's trust store with a host name (or IP address) check.
// A server whose certificate does not verify is accepted only when its leaf certificate's SHA-256
// fingerprint equals the one the user pinned for it; there is no way to skip verification.

#include "engine/net/CancelToken.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

enum ENetError
{
    NE_OK = 0,
    NE_RESOLVE,     // the host name cannot be resolved
    NE_CONNECT,     // refused, unreachable, or the connect timed out
    NE_TLS,         // the TLS handshake failed (protocol, no common cipher, peer not speaking TLS)
    NE_CERTIFICATE, // the peer's certificate is not trusted and not the pinned one
    NE_TIMEOUT,     // a read or write stalled longer than the timeout
    NE_CLOSED,      // the peer closed the connection
    NE_CANCELED,    // the cancel token fired
    NE_IO,          // any other socket or TLS I/O failure; also a line longer than the limit
    NE_TOO_SLOW,    // data moved, but slower than the minimum rate (see SetMinimumRate)
};

class CNetConnection
{
public:
    CNetConnection(const CCancelToken& cancel, int timeoutSeconds);
    ~CNetConnection();
    CNetConnection(const CNetConnection&) = delete;
    CNetConnection& operator=(const CNetConnection&) = delete;

    // False with Error() set. port 1..65535.
    bool Connect(const std::string& host, int port);
    // Starts TLS on the open connection (implicit TLS right after Connect, or after STLS/STARTTLS).
    // Bytes already buffered from the plain phase are an error (a server must not send them).
    bool StartTls(const std::string& host, const std::string& pinnedSha256Hex);
    bool IsTls() const;
    // Lower-case hex SHA-256 of the peer's leaf certificate (after StartTls, also a failed one with
    // NE_CERTIFICATE, so a user can be offered to trust it). Empty without TLS.
    const std::string& PeerFingerprint() const { return m_peerFingerprint; }

    bool WriteAll(std::string_view data);

    // Reads one line ending in LF; line gets it without the CR LF / LF. False on error or when the
    // peer closes before a full line (NE_CLOSED).
    bool ReadLine(std::string& line);
    // Buffered access for bulk readers: Fill reads at least one more byte into the buffer.
    bool Fill();
    std::string_view Buffered() const { return std::string_view(m_buf).substr(m_pos); }
    void Consume(std::size_t n);

    // Closes at once (no TLS close-notify wait): the peer sees the connection drop.
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    ENetError Error() const { return m_error; }
    const std::string& ErrorText() const { return m_errorText; }
    void SetTimeout(int seconds) { m_timeoutMs = seconds * 1000; }
    int TimeoutMs() const { return m_timeoutMs; }
    void SetTimeoutMs(int ms) { m_timeoutMs = ms; }
    // Besides the stall timeout, which any byte restarts: a peer that moves fewer than
    // bytesPerSecond on average over windowMs of waiting for it fails with NE_TOO_SLOW. The window
    // restarts when a request follows an answer, so a slow but small answer is not held against
    // the next one. 0 switches it off.
    void SetMinimumRate(std::uint32_t bytesPerSecond, int windowMs);

    static constexpr std::size_t kMaxLine = 1 << 20;

private:
    bool Fail(ENetError e, std::string text);
    // Waits until the socket is readable (wantRead) or writable; false on timeout or cancel.
    bool Wait(bool wantRead);
    long RawRead(char* p, std::size_t n); // >0 bytes, 0 closed, -1 error set, -2 would block
    long RawWrite(const char* p, std::size_t n);

    const CCancelToken& m_cancel;
    int m_timeoutMs;
    int m_fd = -1;
    struct Tls;
    std::unique_ptr<Tls> m_tls;
    std::string m_buf;
    std::size_t m_pos = 0;
    void RestartRateWindow();
    std::uint32_t m_minRate = 0;
    int m_rateWindowMs = 0;
    std::int64_t m_waitedMs = 0;     // spent waiting for the peer in this window
    std::uint64_t m_windowBytes = 0; // moved in this window
    bool m_lastWasRead = false;
    ENetError m_error = NE_OK;
    std::string m_errorText;
    std::string m_peerFingerprint;
};

// SHA-256 of a PEM certificate file's first certificate, lower-case hex; empty when unreadable.
std::string CertificateFileFingerprint(const std::string& pemPath);
