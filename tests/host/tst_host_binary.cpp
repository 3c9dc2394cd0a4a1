// The real vantoric program: it starts and pictures itself, reports a component it cannot load,
// and a second start hands its link to the running one and ends.

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QtTest>

namespace {
const QString kProgram = QStringLiteral(MB_BINARY_DIR "/bin/vantoric");

struct TRun
{
    int exitCode = -1;
    QByteArray err;
    bool finished = false;
};

TRun run(const QStringList& args, int timeoutMs = 60000)
{
    QProcess p;
    p.start(kProgram, args);
    TRun r;
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished)
        p.kill(), p.waitForFinished();
    r.exitCode = p.exitCode();
    r.err = p.readAllStandardError();
    return r;
}
} // namespace

class TestHostBinary : public QObject
{
    Q_OBJECT

private slots:
    // A first start offers to become the default mail program in a dialog of its own; the
    // picture is taken and the program ends all the same.
    void screenshotOfAFirstStart()
    {
        const QString shot = QDir::temp().filePath(QStringLiteral("host.png"));
        const TRun r = run({"--screenshot", shot});
        QVERIFY2(r.finished, "the program did not end");
        QCOMPARE(r.exitCode, 0);
        const QImage img(shot);
        QVERIFY(!img.isNull());
        QVERIFY(img.width() > 200 && img.height() > 200);
    }

    // Asking for the usage needs no display: from a terminal without X, or a packaging script.
    void helpWithoutADisplay_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("--help") << "--help";
        QTest::newRow("-h") << "-h";
    }
    void helpWithoutADisplay()
    {
        QFETCH(QString, option);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        p.setProcessEnvironment(env);
        p.start(kProgram, {option});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(p.readAllStandardOutput().startsWith("Usage: vantoric"),
                 p.readAllStandardError().constData());
    }

    void componentThatCannotBeLoaded()
    {
        const TRun r = run({"--component-dir", "/nonexistent/lib"});
        QVERIFY(r.finished);
        QVERIFY(r.exitCode != 0);
        QVERIFY2(r.err.contains("/nonexistent/lib/libMailDoc.so"), r.err.constData());
    }

    void registrationAtInstallAndRemoval()
    {
        QCOMPARE(run({"--register"}).exitCode, 0);
        QCOMPARE(run({"--unregister"}).exitCode, 0);
    }

    void secondStartHandsOver()
    {
        QProcess first;
        first.start(kProgram, {"/checkmail"});
        QVERIFY(first.waitForStarted());
        const QString socket = QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath("vantoric-host");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 30000);

        const TRun second = run({"mailto:someone@example.org?subject=hello"}, 20000);
        QVERIFY(second.finished);
        QCOMPARE(second.exitCode, 0);
        QVERIFY2(!second.err.contains("starting alone"), second.err.constData());
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        if (!first.waitForFinished(10000))
            first.kill(), first.waitForFinished();
    }
};

QTEST_MAIN(TestHostBinary)
#include "tst_host_binary.moc"
