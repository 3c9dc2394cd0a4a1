/*
 * Plays canned conversations over a loopback socket from one background thread, so connections are
 * served one after another and the nth accepted connection gets the nth script. The constructor
 * listens before it starts the thread, so the port is usable as soon as the object exists. Serve
 * accepts and hands each socket to Play, which walks the script and gives up at its first
 * mismatch. The stop pipe is polled beside the sockets so that the destructor can end a wait.
 * Failures and deletions are shared with the test's thread under the mutex, the counters are
 * atomic.
 */
#include "ScriptedServer.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A backslash before any character other than r, n or t yields that character, so two backslashes
// give one; a lone backslash at the very end is kept.
QByteArray Unescape(const QString& s)
{
    QByteArray out;
    const QByteArray in = s.toUtf8();
    for (int i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 1 < in.size()) {
            const char c = in[++i];
            out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            out += in[i];
        }
    }
    return out;
}

} // namespace

CScriptedServer::CScriptedServer(QList<QStringList> scripts) : m_scripts(std::move(scripts))
{
    [[maybe_unused]] int r = pipe2(m_stopPipe, O_CLOEXEC);
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The port in a is still zero, so bind picks a free one and getsockname writes it back into a
    // for m_port.
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(m_listen, 8) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        qFatal("scripted server: cannot listen on 127.0.0.1");
    m_port = ntohs(a.sin_port);
    // Started last, because Serve uses the socket, the pipe and the scripts at once.
    m_thread = std::thread([this] { Serve(); });
}

CScriptedServer::~CScriptedServer()
{
    // Nobody reads this byte, so the pipe stays readable: it ends a wait in Play first and then
    // the one in Serve. The descriptors are closed only after the join, when the thread can no
    // longer use them.
    [[maybe_unused]] ssize_t r = write(m_stopPipe[1], "x", 1);
    m_thread.join();
    close(m_listen);
    close(m_stopPipe[0]);
    close(m_stopPipe[1]);
}

QStringList CScriptedServer::Failures() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_failures;
}

QList<int> CScriptedServer::Deleted() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    QList<int> out = m_deleted;
    std::sort(out.begin(), out.end());
    return out;
}

bool CScriptedServer::WaitDone(int timeoutMs) const
{
    QElapsedTimer t;
    t.start();
    // A script that failed counts as done too, so a test must also look at Failures(). With no
    // scripts this returns true at once.
    while (m_done.load() < m_scripts.size()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

void CScriptedServer::Serve()
{
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // fetch_add returns the count before this connection: with two scripts, the third
        // connection gets n = 2 and is closed unplayed, though Connections() includes it.
        const int n = m_connections.fetch_add(1);
        if (n < m_scripts.size())
            Play(fd, m_scripts[n]);
        close(fd);
        if (n < m_scripts.size())
            m_done.fetch_add(1);
    }
}

void CScriptedServer::Play(int fd, const QStringList& script)
{
    // Received bytes no line has consumed yet; one recv may bring several lines or part of one.
    QByteArray in;
    // Waits for input or the stop request; false when the client left or the server stops.
    const auto readMore = [&](int timeoutMs) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        if (poll(fds, 2, timeoutMs) <= 0 || fds[1].revents)
            return false;
        char buf[65536];
        const ssize_t got = recv(fd, buf, sizeof buf, 0);
        if (got <= 0)
            return false;
        in.append(buf, static_cast<int>(got));
        return true;
    };
    const auto fail = [&](const QString& what) {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_failures << what;
    };
    for (const QString& line : script) {
        if (line.startsWith("S: ")) {
            const QByteArray out = line.mid(3).toUtf8() + "\r\n";
            // MSG_NOSIGNAL turns a write to a departed client into an error return; SIGPIPE would
            // end the whole test process.
            send(fd, out.constData(), static_cast<size_t>(out.size()), MSG_NOSIGNAL);
        } else if (line.startsWith("S+ ")) {
            const QByteArray out = Unescape(line.mid(3));
            send(fd, out.constData(), static_cast<size_t>(out.size()), MSG_NOSIGNAL);
        } else if (line.startsWith("C: ")) {
            const QString want = line.mid(3);
            QString got;
            for (;;) {
                qsizetype nl;
                while ((nl = in.indexOf('\n')) < 0)
                    if (!readMore(10000)) {
                        fail("expected '" + want + "', the client sent nothing");
                        return;
                    }
                got = QString::fromUtf8(in.left(nl));
                in.remove(0, nl + 1);
                if (got.endsWith('\r'))
                    got.chop(1);
                // A DELE the script does not expect is answered here and the loop reads on for the
                // same expectation. While waiting for "QUIT", "DELE 3" records 3, gets +OK, and
                // the next line is compared with "QUIT".
                if (!m_answerDele || !got.startsWith("DELE ") || want.startsWith("DELE "))
                    break;
                {
                    std::lock_guard<std::mutex> lk(m_mutex);
                    m_deleted << got.mid(5).toInt();
                }
                send(fd, "+OK\r\n", 5, MSG_NOSIGNAL);
            }
            // "RETR *" compares only "RETR ", so "RETR 7" passes; without the star the whole line
            // must be equal, case included.
            const bool match = want.endsWith('*') ? got.startsWith(want.chopped(1)) : got == want;
            if (!match) {
                fail("expected '" + want + "', got '" + got + "'");
                return;
            }
        } else if (line == "CLOSE") {
            return;
        } else if (line == "STALL") {
            while (readMore(-1)) {
            }
            return;
        } else if (line == "DROP-INPUT") {
            // The pause lets bytes still on their way arrive. The zero timeout then takes just
            // what is there, and the clear also drops lines buffered earlier.
            QThread::msleep(150);
            while (readMore(0)) {
            }
            in.clear();
        } else if (line.startsWith("FILL ")) {
            // Lines of 100 bytes, in large writes; stops early when the client leaves.
            QByteArray chunk;
            // Stops at 655 lines, exactly 65500 bytes, so repeated chunks keep the lines whole; a
            // count such as 250 ends with 50 bytes of a third line.
            while (chunk.size() < 65500)
                chunk += QByteArray(98, 'x') + "\r\n";
            qint64 left = line.mid(5).toLongLong();
            while (left > 0) {
                const qint64 n = std::min<qint64>(left, chunk.size());
                if (send(fd, chunk.constData(), static_cast<size_t>(n), MSG_NOSIGNAL) <= 0)
                    return;
                left -= n;
            }
        } else if (line.startsWith("DRIP ")) {
            // "DRIP n ms": n bytes one at a time, ms apart, until the client leaves.
            const QStringList args = line.mid(5).split(' ');
            for (int i = 0; i < args.value(0).toInt(); ++i) {
                if (send(fd, "x", 1, MSG_NOSIGNAL) <= 0)
                    return;
                // The pause is a poll on the stop pipe, so the destructor need not wait for the
                // remaining bytes.
                pollfd fds[1] = {{m_stopPipe[0], POLLIN, 0}};
                if (poll(fds, 1, args.value(1).toInt()) > 0)
                    return;
            }
        } else if (line.startsWith("SLEEP ")) {
            QThread::msleep(static_cast<unsigned long>(line.mid(6).toInt()));
        }
    }
    // The script is over: wait for the client to leave so that our close cannot cut its last read.
    for (int i = 0; i < 100 && readMore(50);) {
    }
}
