// Seeds two Dovecot users with the same N messages (2 KB to 200 KB, some with an attachment),
// then receives one with the engine (durable store, delete after download) and reads the other
// with a bare pipelined POP3 loop (16 in flight, RETR+DELE, nothing stored), and prints both.

#include "BenchKit.h"
#include "CommFixtures.h"
#include "config/CMail.h"
#include "engine/notify/NotificationQueue.h"
#include "maileng/CEngineWnd.h"
#include "maileng/CMailCommunicator.h"
#include "maileng/CMailEngine.h"
#include "maileng/Notifications.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <thread>

namespace {

// Ignores the engine's messages; main follows the progress by polling instead.
class CSink : public CEngineWnd
{
public:
    std::intptr_t OnEngineMessage(std::uint32_t, std::uintptr_t, std::intptr_t) override { return 0; }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 2000;
    QTemporaryDir home;
    // Keeps this run's profile in the temporary directory, away from the user's own; it must be
    // set before OpenProfile.
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(v, (home.path() + "/" + v).toLocal8Bit());

    TTestCerts certs;
    QString error;
    CDovecot dovecot;
    if (!certs.Make(home.path() + "/certs", &error) ||
        !dovecot.Start(certs.selfSignedCert, certs.selfSignedKey, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    qint64 bytes = 0;
    const QList<QByteArray> messages = BenchMessages(n, bytes);
    // Both reads delete what they fetch, so each needs a mailbox of its own with the same mail.
    const QString engineUser = dovecot.NewUser(), rawUser = dovecot.NewUser();
    dovecot.Seed(engineUser, messages);
    dovecot.Seed(rawUser, messages);
    std::printf("%d messages, %.1f MB\n", n, bytes / 1e6);

    // Raw pipelined read: the ceiling for this server and machine.
    double rawSeconds = 0;
    std::string rawError;
    if (!RawPipelinedRead(dovecot.PlainPort(), rawUser.toStdString(), "secret", rawSeconds, rawError)) {
        std::fprintf(stderr, "raw read: %s\n", rawError.c_str());
        return 1;
    }

    // The engine: the real store, every message committed durably before its DELE.
    double engineSeconds = 0;
    std::uint32_t received = 0;
    {
        // sink comes before engine so that it is destroyed after it and the engine's pointer stays
        // valid.
        CSink sink;
        CMailEngine engine;
        engine.SetWmConsumer(&sink, WM_MBX_CONSUME_ENGINE_MESSAGES);
        if (engine.OpenProfile("bench") != OPR_OPEN) {
            std::fprintf(stderr, "cannot open the profile\n");
            return 1;
        }
        // Matches the raw read: the same port, no encryption, and the mail deleted after download.
        CMailServer pop(ROLE_INCOMING_POP3);
        pop.SetAccountName("bench");
        pop.SetIncomingServer("127.0.0.1");
        pop.SetPortNumber(dovecot.PlainPort());
        pop.SetSecurity(SEC_NONE);
        pop.SetUserName(engineUser.toStdString());
        pop.SetSessionPassword("secret");
        pop.SetLeaveMailOnServer(false);
        engine.GetProfile()->SetServers({pop});
        CMailCommunicator* comm = engine.GetMailCommunicator();
        comm->SetConnectedState(true);
        // The clock starts once the profile is open and the account set, so it covers the session
        // and the storing but not the set-up; the raw clock likewise begins just before
        // connecting.
        QElapsedTimer t;
        t.start();
        if (!comm->ReceiveNow(false, true))
            qFatal("the receive did not start");
        // Notifications are consumed here by hand, since no Qt event loop runs. The pause means
        // the end can be noticed about 5 ms late, 0.25% of a 2 s run.
        while (comm->IsCommunicating()) {
            CNotificationQueue::Instance().ConsumeMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        engineSeconds = t.elapsed() / 1000.0;
        // Taken before the profile is closed. Only one account was set, so the first server entry
        // is the one to report.
        const TLastCommunicationStatus st = comm->GetLastCommunicationStatusCopy();
        received = st.receivedTotal;
        if (!st.servers.empty() && st.servers[0].error)
            std::fprintf(stderr, "engine: error %u %s\n", st.servers[0].error,
                         st.servers[0].errorText.c_str());
        engine.CloseProfile();
        engine.SetWmConsumer(nullptr, 0);
    }
    std::printf("raw pipelined read : %6.2f s  %7.0f msg/s  %6.1f MB/s\n", rawSeconds, n / rawSeconds,
                bytes / 1e6 / rawSeconds);
    std::printf("engine receive     : %6.2f s  %7.0f msg/s  %6.1f MB/s  (%u stored, left on server %lld)\n",
                engineSeconds, n / engineSeconds, bytes / 1e6 / engineSeconds, received,
                static_cast<long long>(dovecot.Messages(engineUser).size()));
    std::printf("engine / raw       : %.2fx\n", engineSeconds / rawSeconds);
    // The exit code lets a script notice an incomplete receive: 1,999 of 2,000 gives 1, though the
    // times are printed all the same.
    return received == static_cast<std::uint32_t>(n) ? 0 : 1;
}
