// Remote content in the preview: blocked until the user asks, fetched then (with no cookie and no
// referrer, no script run), once or always for the sender, and printed as the preview shows it;
// checked against a loopback HTTP server that counts what reaches it.

#include "PreviewTestUtil.h"
#include "Screenshots.h"
#include "TestHost.h"
#include "maildoc/display/CHTMLBodyDisplay.h"
#include "maildoc/display/CHTMLPrintMgr.h"
#include "maildoc/display/CMessagePrinter.h"
#include "maildoc/display/CPreviewPane.h"
#include "suite/DialogScript.h"
#include "suite/VPrintDialog.h"

#include <QBuffer>
#include <QDialog>
#include <QHostAddress>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {
// Answers every request with a 30 by 30 blue PNG that may not be cached and tries to set a cookie.
class PictureServer
{
public:
    PictureServer()
    {
        QImage blue(30, 30, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        QBuffer b(&m_png);
        b.open(QIODevice::WriteOnly);
        blue.save(&b, "PNG");
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                auto* head = new QByteArray;
                QObject::connect(s, &QTcpSocket::disconnected, s, [s, head] {
                    delete head;
                    s->deleteLater();
                });
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, head] {
                    *head += s->readAll();
                    while (head->contains("\r\n\r\n")) {
                        const qsizetype end = head->indexOf("\r\n\r\n") + 4;
                        requests << head->left(end);
                        head->remove(0, end);
                        s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nCache-Control: no-store\r\n"
                                 "Set-Cookie: track=1; Path=/\r\nContent-Length: " +
                                 QByteArray::number(m_png.size()) + "\r\n\r\n" + m_png);
                    }
                });
            }
        });
    }
    QByteArray Url(const char* path) const
    {
        return "http://127.0.0.1:" + QByteArray::number(m_server.serverPort()) + path;
    }
    QList<QByteArray> requests;

private:
    QTcpServer m_server;
    QByteArray m_png;
};

bool loaded(CHTMLBodyDisplay* d)
{
    return QTest::qWaitFor([d] { return !d->IsNavigationPending(); }, 10000);
}

QColor pixelAt(QWidget* w, QPoint p)
{
    return w->grab().toImage().pixelColor(p);
}
} // namespace

class TestPreviewRemote : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    std::unique_ptr<PictureServer> m_server;
    QTemporaryDir m_out;

    MessageID addNewsletter(const QByteArray& from)
    {
        return addToInbox(
            htmlMessage("From: News <" + from + ">\r\nTo: bob@example.org\r\nSubject: Newsletter\r\n",
                        "<html><body style='margin:0'><img src='" + m_server->Url("/pic.png") +
                            "' width=30 height=30 style='display:block'><p>Weekly news</p>"
                            "<script>document.title='ran'</script></body></html>"));
    }

    static bool preview(CPreviewPane& pane, MessageID id)
    {
        return previewMessage(pane, id) && loaded(pane.GetHTMLDisplay());
    }

    // Prints the message and gives the number of the server's 30 by 30 pictures in the PDF.
    int printedPictures(MessageID id, const QString& name)
    {
        QWidget owner;
        CMessagePrinter printer;
        printer.Create(&owner);
        const QString pdf = m_out.filePath(name);
        DialogScript::Push(QLatin1String(VPrintDialog::kScriptName), QDialog::Accepted,
                           {{QStringLiteral("pdfFile"), pdf}});
        if (!printer.Print(inbox(), id))
            return -1;
        if (!QTest::qWaitFor(
                [&] { return QFileInfo(pdf).size() > 0 && !printer.GetHTMLPrintMgr()->IsPrinting(); }, 30000))
            return -1;
        QProcess images;
        images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        images.waitForFinished(30000);
        // "page num type width height ..." after a header line and a rule; a blocked picture
        // prints as the engine's small broken-image mark.
        int pictures = 0;
        const QList<QByteArray> lines = images.readAllStandardOutput().split('\n');
        for (qsizetype i = 2; i < lines.size(); ++i) {
            const QList<QByteArray> f = lines[i].simplified().split(' ');
            if (f.size() > 4 && f[3] == "30" && f[4] == "30")
                ++pictures;
        }
        return pictures;
    }

private slots:
    void init()
    {
        m_host = std::make_unique<TestHost>();
        QVERIFY(startComponent(QStringLiteral("remote")));
        m_server = std::make_unique<PictureServer>();
    }
    void cleanup()
    {
        m_server.reset();
        m_host.reset();
        MailDocComponent::ShutdownDocComponent();
        DialogScript::Clear();
    }

    void showOnceFetchesWithoutCookiesAndPrintsWhatIsShown()
    {
        // A sender of its own: the profile outlives each test function.
        const MessageID id = addNewsletter("once@example.org");
        auto pane = makePreviewPane();
        QVERIFY(pane);
        QVERIFY(preview(*pane, id));
        CHTMLBodyDisplay* display = pane->GetHTMLDisplay();
        QWidget* bar = display->GetRemoteContentBar();
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(bar->findChild<QLabel*>()->text(),
                 QStringLiteral("Remote content was blocked to protect your privacy."));
        QCOMPARE(display->GetShowOnceButton()->text(), QStringLiteral("Show once"));
        QCOMPARE(display->GetAlwaysButton()->text(), QStringLiteral("Always for this sender"));
        // Above the page, which starts below it.
        QCOMPARE(display->contentsRect().top(), bar->height());
        QCOMPARE(pixelAt(display, {2, 2}),
                 bar->palette().color(bar->backgroundRole())); // the theme's note colour
        QVERIFY(loaded(display));
        QVERIFY(Screenshots::Keep(*pane, QStringLiteral("preview-remote-blocked.png")));
        // Nothing reaches the server without a click, and the print does not fetch it either.
        QCOMPARE(printedPictures(id, QStringLiteral("blocked.pdf")), 0);
        // A finished page has asked for everything it was going to.
        QVERIFY(loaded(display));
        QCOMPARE(m_server->requests.size(), 0);

        display->GetShowOnceButton()->click();
        QTRY_COMPARE(m_server->requests.size(), 1);
        QVERIFY(loaded(display));
        QVERIFY(!bar->isVisible());
        QCOMPARE(display->contentsRect().top(), 0);
        QTRY_COMPARE(pixelAt(display, {15, 15}), QColor(Qt::blue));
        QVERIFY(display->page()->title() != QLatin1String("ran"));

        // Shown once, it stays for a refresh and for the print; the cookie the server set is not sent.
        pane->Refresh();
        QTRY_COMPARE(m_server->requests.size(), 2);
        QCOMPARE(printedPictures(id, QStringLiteral("shown.pdf")), 1);
        QCOMPARE(m_server->requests.size(), 3);
        for (const QByteArray& r : std::as_const(m_server->requests)) {
            QVERIFY2(!r.toLower().contains("\r\ncookie:"), r.constData());
            QVERIFY2(!r.toLower().contains("\r\nreferer:"), r.constData());
        }

        // Once means this showing: another message and back blocks it again.
        const MessageID other =
            addToInbox(htmlMessage("From: a@example.org\r\nSubject: o\r\n", "<p>other</p>"));
        QVERIFY(preview(*pane, other));
        QVERIFY(!bar->isVisible());
        QVERIFY(preview(*pane, id));
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(loaded(display));
        QCOMPARE(m_server->requests.size(), 3);
    }

    void alwaysForThisSenderIsKeptInTheProfile()
    {
        const MessageID id = addNewsletter("News@Example.org");
        {
            auto pane = makePreviewPane();
            QVERIFY(pane);
            QVERIFY(preview(*pane, id));
            QTRY_VERIFY(pane->GetHTMLDisplay()->GetRemoteContentBar()->isVisible());
            pane->GetHTMLDisplay()->GetAlwaysButton()->click();
            QTRY_COMPARE(m_server->requests.size(), 1);
        }
        CMail stored;
        QVERIFY(stored.Load("remote"));
        QCOMPARE(stored.GetRemoteContentSenders(), std::vector<std::string>{"news@example.org"});

        // A new window shows the sender's pictures at once; another sender's stay blocked.
        auto pane = makePreviewPane();
        QVERIFY(pane);
        QVERIFY(preview(*pane, addNewsletter("news@example.org")));
        QTRY_COMPARE(m_server->requests.size(), 2);
        QVERIFY(!pane->GetHTMLDisplay()->GetRemoteContentBar()->isVisible());
        QVERIFY(preview(*pane, addNewsletter("spam@example.net")));
        QTRY_VERIFY(pane->GetHTMLDisplay()->GetRemoteContentBar()->isVisible());
        QVERIFY(loaded(pane->GetHTMLDisplay()));
        QCOMPARE(m_server->requests.size(), 2);
    }

    // Pictures to look at (MB_SHOT_DIR): the Latin-1 message with its inline picture previewed, and
    // the newsletter with its bar.
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("MB_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("MB_SHOT_DIR not set");
        auto pane = makePreviewPane();
        QVERIFY(pane);
        QVERIFY(preview(*pane, addToInbox(latin1HtmlWithPicture())));
        QVERIFY(loaded(pane->GetHTMLDisplay()));
        QVERIFY(pane->grab().save(QDir(dir).filePath(QStringLiteral("preview-latin1.png"))));
        QVERIFY(preview(*pane, addNewsletter("letters@example.net")));
        QVERIFY(loaded(pane->GetHTMLDisplay()));
        QVERIFY(pane->grab().save(QDir(dir).filePath(QStringLiteral("preview-remote-bar.png"))));
    }
};

QTEST_MAIN(TestPreviewRemote)
#include "tst_preview_remote.moc"
