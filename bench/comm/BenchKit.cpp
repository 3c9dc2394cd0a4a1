/*
 * Builds the seeded mailbox that the receive benchmarks load into their servers, and reads such a
 * mailbox back over POP3 as fast as a bare client can. The read keeps two positions in the
 * server's list, one for what is queued and one for what has been read, with a queue of expected
 * replies between them. POP3 answers in the order of the commands, so that queue alone tells which
 * reply carries a message body.
 */
#include "BenchKit.h"

#include "engine/comm/CPop3Client.h"

#include <QElapsedTimer>
#include <QString>
#include <deque>
#include <random>

QList<QByteArray> BenchMessages(int n, qint64& total)
{
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> size(2 * 1024, 200 * 1024);
    QList<QByteArray> out;
    total = 0;
    for (int i = 0; i < n; ++i) {
        // Sizes run from 2,048 to 204,800 bytes for every third message and from 2,304 to 27,648
        // for the rest: a draw of 80,000 gives 80,000 or 2,048 + 10,000 = 12,048.
        const int want = i % 3 == 0 ? size(rng) : 2048 + size(rng) / 8;
        QByteArray m =
            QString("From: Sender %1 <s%1@example.org>\r\nTo: me@example.org\r\nSubject: bench %1\r\n"
                    "Date: Tue, 2 Jan 2024 08:30:00 +0000\r\nMessage-ID: <b%1@example.org>\r\n"
                    "MIME-Version: 1.0\r\n")
                .arg(i)
                .toUtf8();
        const bool attach = i % 5 == 0;
        if (attach)
            m += "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: "
                 "text/plain\r\n\r\n";
        else
            m += "Content-Type: text/plain\r\n\r\n";
        m += "Hello,\r\n.a dot line\r\n";
        if (attach)
            m += "--b\r\nContent-Type: application/octet-stream; "
                 "name=\"a.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        while (m.size() < want)
            m += "QmVuY2htYXJrIGRhdGEgdGhhdCBsb29rcyBsaWtlIGJhc2U2NCBlbmNvZGVkIGF0dGFjaG1lbnQgZGF0YS4u\r\n";
        if (attach)
            m += "--b--\r\n";
        total += m.size();
        out << m;
    }
    return out;
}

bool RawPipelinedRead(int port, const std::string& user, const std::string& password, double& seconds,
                      std::string& error)
{
    CCancelToken cancel;
    CPop3Client pop(cancel, 60);
    QElapsedTimer t;
    t.start();
    std::vector<TPop3Listing> list;
    if (!pop.Connect("127.0.0.1", port, SEC_NONE, {}) || !pop.Login(user, password) || !pop.List(list)) {
        error = pop.FailureText();
        return false;
    }
    std::size_t next = 0, done = 0;
    std::deque<bool> pending; // true: RETR
    std::string body;
    while (done < list.size()) {
        // The test comes before a pair is added, so 15 pending replies grow to 17.
        while (next < list.size() && pending.size() < 16) {
            pop.Queue("RETR " + std::to_string(list[next].number));
            pop.Queue("DELE " + std::to_string(list[next].number));
            pending.push_back(true);
            pending.push_back(false);
            ++next;
        }
        pop.Flush();
        const bool retr = pending.front();
        pending.pop_front();
        if (!pop.ReadStatus() || (retr && !pop.ReadMultiline(body, 1 << 26))) {
            error = pop.FailureText();
            return false;
        }
        if (retr)
            ++done;
    }
    // The last message's DELE reply is still unread here; left in the stream, it would be taken
    // for the answer to QUIT.
    while (!pending.empty()) {
        pop.ReadStatus();
        pending.pop_front();
    }
    const bool quit = pop.Quit();
    seconds = t.elapsed() / 1000.0;
    if (!quit)
        error = "QUIT was not confirmed";
    return quit;
}
