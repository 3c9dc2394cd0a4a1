#pragma once
// A loopback server that plays transcripts, one per accepted connection, for faults a real server
// will not produce. Script lines:
//   "S: text"     send text and CRLF          "S+ text"   send text as is (\r \n \t escapes)
//   "C: text"     expect this line from the client ("C: RETR *" matches a prefix)
//   "CLOSE"       drop the connection         "STALL"     answer nothing more until the client leaves
//   "DROP-INPUT"  discard whatever the client has sent and not yet been read (after a short pause)
//   "SLEEP ms"
//   "FILL n"      send n bytes of 100-byte lines  "DRIP n ms" send n bytes one at a time, ms apart
// Port 0 is used, so tests can run in parallel. A connection beyond the scripts is closed at once.

#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <thread>

class CScriptedServer
{
public:
    explicit CScriptedServer(QList<QStringList> scripts);
    ~CScriptedServer();
    int Port() const { return m_port; }
    // Lines that did not match, with what came instead.
    QStringList Failures() const;
    int Connections() const { return m_connections.load(); }
    // When on, a "DELE n" the client sends where the script expects another line is answered
    // +OK and recorded, so a script need not know when the client sends its deletions.
    void AnswerDele(bool on) { m_answerDele = on; }
    // The message numbers of the DELEs answered so, sorted.
    QList<int> Deleted() const;
    // Waits until every script has run to its end (or timeoutMs).
    bool WaitDone(int timeoutMs = 10000) const;

private:
    void Serve();
    void Play(int fd, const QStringList& script);

    QList<QStringList> m_scripts;
    int m_listen = -1;
    int m_stopPipe[2] = {-1, -1};
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QStringList m_failures;
    QList<int> m_deleted;
    std::atomic<bool> m_answerDele{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_done{0};
};
