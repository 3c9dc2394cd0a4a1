// The HTML body display: files and fixed pages, Refresh, page files written again, links handed
// on or refused, nothing fetched from the network and no script run, frames, focus and the menu.

#include "DisplayTestUtil.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/display/BodyLinks.h"
#include "maildoc/display/CBodyRequestGuard.h"
#include "maildoc/display/CHTMLBodyDisplay.h"
#include "maildoc/frames/CMailMessageFrameMgr.h"

#include <QContextMenuEvent>
#include <QHostAddress>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QtTest>

namespace {
// The page's text as the view shows it (asynchronous in the view, waited for here).
QString pageText(QWebEnginePage* page)
{
    QString text;
    bool done = false;
    page->toPlainText([&](const QString& t) {
        text = t;
        done = true;
    });
    // Waiting runs the event loop, which the answer needs to arrive. On timeout a marker is
    // returned instead of empty text, since several tests expect an empty page and would otherwise
    // pass without an answer.
    if (!QTest::qWaitFor([&] { return done; }, 5000))
        return QStringLiteral("<no answer>");
    return text.trimmed();
}

// Grabs the widget as it is painted at this moment. Painting can lag behind the end of a load, so
// most callers repeat the comparison until it holds.
QColor pixelAt(QWidget* w, QPoint p)
{
    return w->grab().toImage().pixelColor(p);
}

// A link over the top half of the page, where click() lands, and below it a link the browser is
// always given: a click there, reaching the browser, shows that everything clicked before it has
// been decided, since a frame's clicks are handled in order.
constexpr const char* kSentinelLink = "https://sentinel.invalid/";
// makeDisplay() gives a view 300 high, so the lower link starts at y = 150: this point hits it,
// while click()'s default of y = 100 hits the link under test.
constexpr QPoint kSentinelAt{100, 250};
// Puts extra into the tag as it stands, so a row can add an attribute such as target=_blank. The
// lower link has no text, which leaves "link" as the whole page text; that and the title "message"
// are how linkClicks() sees that the page was not replaced.
QByteArray linkPage(const QByteArray& href, const QByteArray& extra = {})
{
    return "<html><head><title>message</title></head><body style='margin:0'><a href=\"" + href + "\" " +
           extra +
           " style='display:block;position:absolute;left:0;top:0;width:100%;height:50%;background:#ccf'>"
           "link</a><a href=\"" +
           kSentinelLink +
           "\" "
           "style='display:block;position:absolute;left:0;top:50%;width:100%;height:50%'></a></body></html>";
}
} // namespace

// Runs real displays on pages written to m_dir. What a page tries to send out ends up in m_opened,
// in m_commands or at the frame manager, and the tests compare those with the page's own url,
// title, text and pixels.
class TestDisplayHtml : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    RecordingCommandWnd m_commands;
    // Filled by the opener set in initTestCase() and emptied before every test and data row.
    QList<QUrl> m_opened;

    // The 500 by 300 size is part of the tests: click points, link halves and pixel positions are
    // worked out from it. Returns null if the window does not appear, so callers check the result
    // before use.
    std::unique_ptr<CHTMLBodyDisplay> makeDisplay()
    {
        auto d = std::make_unique<CHTMLBodyDisplay>(&m_commands);
        d->resize(500, 300);
        d->show();
        if (!QTest::qWaitForWindowExposed(d.get()))
            return nullptr;
        return d;
    }
    // Runs a show and waits until the view has finished loading it.
    static bool shown(CHTMLBodyDisplay& d, const std::function<void()>& show)
    {
        // The spy has to be listening before the show starts, or an early finish would be missed.
        // The display must also have no navigation pending afterwards, as the signal alone does
        // not show that its own bookkeeping is done.
        QSignalSpy done(d.page(), &QWebEnginePage::loadFinished);
        show();
        return done.wait(10000) && !d.IsNavigationPending();
    }
    // Files land side by side in m_dir, so a page can refer to another one by its bare name. An
    // empty path means the write failed.
    QString body(const QString& name, const QByteArray& html)
    {
        const QString path = m_dir.filePath(name);
        return writeFile(path, html) ? path : QString();
    }
    void click(CHTMLBodyDisplay& d, QPoint at = {100, 100})
    {
        // The web view takes mouse input through a child widget, its focus proxy; events sent to
        // the view itself may not reach the page.
        QWidget* target = d.focusProxy() ? d.focusProxy() : &d;
        QTest::mouseMove(target, at);
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(loadComponentStrings());
        // Takes the place of the real hand-over, so a clicked link is noted here and no browser
        // starts during the tests.
        BodyLinks::SetOpener([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
    }
    // Both lists belong to the class and live through the whole run, so what one row left would be
    // counted in the next.
    void init()
    {
        m_opened.clear();
        m_commands.commands.clear();
    }

    void pageFilesLiveWithTheDisplay()
    {
        QString empty, locked;
        {
            // The inner block ends the display's life before the last two checks, which need its
            // destructor to have run. The paths are copied out first for that reason.
            CHTMLBodyDisplay d(&m_commands);
            empty = d.GetEmptyPageFile();
            locked = d.GetLockedPageFile();
            QVERIFY2(QFileInfo(empty).fileName().startsWith(QLatin1String("VMT")), qPrintable(empty));
            QCOMPARE(QFileInfo(empty).absolutePath(), QDir::tempPath());
            for (const auto& [file, id] : {std::pair{empty, 7642}, std::pair{locked, 7680}}) {
                QFile f(file);
                QVERIFY(f.open(QIODevice::ReadOnly));
                // The file holds the string resource unchanged, as UTF-8. For the locked page this
                // is string 7680, the page's source; the text a reader sees on it is compared with
                // 7690 in other tests.
                QCOMPARE(QString::fromUtf8(f.readAll()), CStringTable::Load(id));
            }
        }
        QVERIFY(!QFile::exists(empty));
        QVERIFY(!QFile::exists(locked));
    }

    void showFileAndMissingFile()
    {
        auto d = makeDisplay();
        QVERIFY(d);
        // No charset in the page: the store's UTF-8 must not be read as Latin-1.
        const QString path = body(QStringLiteral("hello.html"), "<html><body><p>Gr\xC3\xBC\xC3\x9F"
                                                                "e</p></body></html>");
        QVERIFY(shown(*d, [&] { d->ShowFile(path); }));
        QCOMPARE(d->GetCurrentFile(), path);
        QCOMPARE(pageText(d->page()), QString::fromUtf8("Grüße"));

        QVERIFY(shown(*d, [&] { d->ShowFile(m_dir.filePath(QStringLiteral("missing.html"))); }));
        // The current file becomes the blank page and not the path asked for, so a later Refresh()
        // has an existing file to load.
        QCOMPARE(d->GetCurrentFile(), d->GetEmptyPageFile());
        QCOMPARE(pageText(d->page()), QString());
        QCOMPARE(pixelAt(d.get(), {250, 150}), QColor(Qt::white));
    }

    void refreshAfterEachShow()
    {
        auto d = makeDisplay();
        QVERIFY(d);
        // The notice as it reads on the page, not the source of the page file.
        const QString notice = CStringTable::Load(7690);
        QVERIFY(shown(*d, [&] { d->ShowLockedNotice(); }));
        QCOMPARE(pageText(d->page()), notice);
        QVERIFY(shown(*d, [&] { d->Refresh(); }));
        QCOMPARE(pageText(d->page()), notice);

        QVERIFY(shown(*d, [&] { d->ShowEmpty(); }));
        QVERIFY(shown(*d, [&] { d->Refresh(); }));
        QCOMPARE(d->GetCurrentFile(), d->GetEmptyPageFile());
        QCOMPARE(pageText(d->page()), QString());

        const QString path = body(QStringLiteral("refresh.html"), "<p>first</p>");
        QVERIFY(shown(*d, [&] { d->ShowFile(path); }));
        // Writes over the same path while it is on show, so Refresh() passes only if it reads the
        // file from disk again.
        QVERIFY(writeFile(path, "<p>second</p>"));
        QVERIFY(shown(*d, [&] { d->Refresh(); }));
        QCOMPARE(pageText(d->page()), QStringLiteral("second"));
    }

    void pageFileWrittenAgainAfterDeletion_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("empty page") << false;
        QTest::newRow("locked page") << true;
    }
    void pageFileWrittenAgainAfterDeletion()
    {
        QFETCH(bool, locked);
        auto d = makeDisplay();
        QVERIFY(d);
        // Asks for the path at each use, because a page file written again need not have the name
        // of the deleted one.
        auto file = [&] { return locked ? d->GetLockedPageFile() : d->GetEmptyPageFile(); };
        auto show = [&] { locked ? d->ShowLockedNotice() : d->ShowEmpty(); };
        // Removed behind the display's back, so the next show has to notice and write it again
        // before loading.
        QVERIFY(QFile::remove(file()));
        QVERIFY(shown(*d, show));
        QVERIFY(QFile::exists(file()));
        QCOMPARE(d->GetCurrentFile(), file());
        QCOMPARE(pageText(d->page()), locked ? CStringTable::Load(7690) : QString());
        // Refresh of a page whose file went shows that page again, not another one.
        QVERIFY(QFile::remove(file()));
        QVERIFY(shown(*d, [&] { d->Refresh(); }));
        QCOMPARE(d->GetCurrentFile(), file());
        QCOMPARE(pageText(d->page()), locked ? CStringTable::Load(7690) : QString());
    }

    // With nowhere to write a page file (a temporary folder where nothing can be made), the notice
    // or a blank page still replaces the message shown before.
    void noPageFileStillReplacesTheMessage_data() { pageFileWrittenAgainAfterDeletion_data(); }
    void noPageFileStillReplacesTheMessage()
    {
        QFETCH(bool, locked);
        // Made while the temporary folder still works, so its page files exist at first and must
        // be deleted below to force a new write.
        auto d = makeDisplay();
        QVERIFY(d);
        const QString path = body(QStringLiteral("previous.html"), "<p>previous message</p>");
        QVERIFY(shown(*d, [&] { d->ShowFile(path); }));
        // Makes sure the old message was really on the page; otherwise its absence at the end
        // would prove nothing.
        QCOMPARE(pageText(d->page()), QStringLiteral("previous message"));
        QVERIFY(QFile::remove(locked ? d->GetLockedPageFile() : d->GetEmptyPageFile()));
        const QByteArray saved = qgetenv("TMPDIR");
        // QDir::tempPath() follows TMPDIR, and /proc/self exists but takes no new files, so
        // creating the page file fails even for root.
        qputenv("TMPDIR", "/proc/self");
        QVERIFY(shown(*d, [&] { locked ? d->ShowLockedNotice() : d->ShowEmpty(); }));
        qputenv("TMPDIR", saved);
        // With no file behind the page, the current file is empty, yet the page text below is the
        // same as when a file could be written.
        QVERIFY(d->GetCurrentFile().isEmpty());
        QCOMPARE(pageText(d->page()), locked ? CStringTable::Load(7690) : QString());
    }

    void linkClicks_data()
    {
        QTest::addColumn<QByteArray>("href");
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("opened"); // what reaches the browser; empty: nothing
        QTest::addColumn<QString>("mailto"); // what reaches our own write window; empty: nothing
        QTest::newRow("https") << QByteArray("https://example.invalid/Path?Q=1") << QByteArray()
                               << "https://example.invalid/Path?Q=1" << QString();
        // target=_blank asks for a new window instead of moving this page, which is another way
        // through the view; it must end at the same opener.
        QTest::newRow("http in a new window")
            << QByteArray("http://example.invalid/new") << QByteArray("target=_blank")
            << "http://example.invalid/new" << QString();
        QTest::newRow("mailto") << QByteArray("mailto:someone@example.invalid?subject=Hi") << QByteArray()
                                << QString() << "mailto:someone@example.invalid?subject=Hi";
        // From here on neither column is filled: the click must have no effect outside the page,
        // nor on it.
        QTest::newRow("file") << QByteArray("file:///etc/passwd") << QByteArray() << QString() << QString();
        // This link and the data one below would change the title to "ran" if they were followed,
        // which the title check catches.
        QTest::newRow("javascript") << QByteArray("javascript:document.title='ran'") << QByteArray()
                                    << QString() << QString();
        QTest::newRow("data") << QByteArray("data:text/html,<title>ran</title>") << QByteArray() << QString()
                              << QString();
        QTest::newRow("custom scheme")
            << QByteArray("vnc://example.invalid") << QByteArray() << QString() << QString();
    }
    // Clicks the upper link, waits for the one effect the row names, then checks that the other
    // did not happen and that the page is unchanged.
    void linkClicks()
    {
        QFETCH(QByteArray, href);
        QFETCH(QByteArray, extra);
        QFETCH(QString, opened);
        QFETCH(QString, mailto);
        auto d = makeDisplay();
        QVERIFY(d);
        // The frame manager's count runs on from row to row and init() does not reset it, so only
        // the difference from here counts.
        const int mailtoBefore = GetMessageFrameMgr().RequestCount();
        const QString path = body(QStringLiteral("link.html"), linkPage(href, extra));
        QVERIFY(shown(*d, [&] { d->ShowFile(path); }));
        const QUrl own = d->page()->url();

        click(*d);
        if (!opened.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(m_opened, QList<QUrl>{QUrl(opened)}, 5000);
        else if (!mailto.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(GetMessageFrameMgr().RequestCount(), mailtoBefore + 1, 5000);
        else {
            click(*d, kSentinelAt);
            QTRY_VERIFY_WITH_TIMEOUT(m_opened.contains(QUrl(kSentinelLink)), 5000);
            // Taken out again so that the size check below counts only the link under test, which
            // must give 0 here.
            m_opened.removeAll(QUrl(kSentinelLink));
        }
        QCOMPARE(m_opened.size(), opened.isEmpty() ? 0 : 1);
        if (!mailto.isEmpty())
            QCOMPARE(GetMessageFrameMgr().LastRequest().url, mailto);
        else
            QCOMPARE(GetMessageFrameMgr().RequestCount(), mailtoBefore);
        // The message stays.
        QCOMPARE(d->page()->url(), own);
        QCOMPARE(d->page()->title(), QStringLiteral("message"));
        QCOMPARE(pageText(d->page()), QStringLiteral("link"));
    }

    // Remote images, styles, fonts, frames, media, prefetches and pings never leave the machine,
    // the script never runs, and the inline image beside the body shows. The second row takes the
    // page setting away, leaving the request guard alone in the way.
    void nothingLeavesAndNoScriptRuns_data()
    {
        QTest::addColumn<bool>("guardOnly");
        QTest::newRow("settings and guard") << false;
        QTest::newRow("guard alone") << true;
    }
    void nothingLeavesAndNoScriptRuns()
    {
        QFETCH(bool, guardOnly);
        // Port 0 lets the system pick a free one. The test counts bare connections and not
        // requests, so even a preconnect that sends no data would show.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        int connections = 0;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                ++connections;
                s->deleteLater();
            }
        });
        // A numeric address needs no name lookup, so a request that got through would reach this
        // server and be counted.
        const QByteArray r = "http://127.0.0.1:" + QByteArray::number(server.serverPort());

        // A solid colour lets a single pixel show that the local image was loaded and drawn.
        QImage red(60, 60, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(m_dir.filePath(QStringLiteral("part1.png"))));
        // Each remote reference takes a different way of loading, from link hints, styles and
        // fonts to frames, media and plug-in tags. The refresh would leave the page and the inline
        // script would change its title. The noscript image matters because scripts are off: that
        // is when a browser treats its content as live.
        const QString path =
            body(QStringLiteral("remote.html"),
                 "<html><head><title>unchanged</title>"
                 "<link rel=preconnect href='" +
                     r + "'><link rel=dns-prefetch href='" + r +
                     "'>"
                     "<link rel=prefetch href='" +
                     r + "/pf'><link rel=preload as=image href='" + r +
                     "/pl.png'>"
                     "<link rel=stylesheet href='" +
                     r + "/s.css'><link rel=icon href='" + r +
                     "/favicon.ico'>"
                     "<style>@import url(" +
                     r + "/imp.css); @font-face{font-family:F;src:url(" + r +
                     "/f.woff)}"
                     " body{margin:0;font-family:F;background-image:url(" +
                     r +
                     "/bg.png)}</style>"
                     "<meta http-equiv=refresh content='0;url=" +
                     r +
                     "/refresh'>"
                     "<script>document.title='ran'</script><script src='" +
                     r +
                     "/x.js'></script></head><body>"
                     "<img src='part1.png' width=60 height=60 style='display:block'>"
                     "<img src='" +
                     r + "/remote.png'><iframe src='" + r +
                     "/frame'></iframe>"
                     "<video src='" +
                     r + "/v.mp4' autoplay></video><audio src='" + r +
                     "/a.mp3' autoplay></audio>"
                     "<object data='" +
                     r + "/o.swf'></object><embed src='" + r +
                     "/e.swf'>"
                     "<a ping='" +
                     r +
                     "/ping' href='https://example.invalid/' style='display:block;height:200px'>x</a>"
                     "<img srcset='" +
                     r + "/set.png 2x'><input type=image src='" + r +
                     "/in.png'>"
                     "<noscript><img src='" +
                     r +
                     "/noscript.png'></noscript>"
                     "</body></html>");

        auto d = makeDisplay();
        QVERIFY(d);
        // This attribute lets a page loaded from disk ask for remote addresses. Once it is on, the
        // requests get as far as the guard, which then has to stop them by itself.
        if (guardOnly)
            d->page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        QVERIFY(shown(*d, [&] { d->ShowFile(path); }));
        click(*d, {100, 120}); // the pinging link
        // Something not happening cannot be waited for, so this is a fixed time in which late
        // requests, such as prefetches, the refresh and the ping, could still come.
        QTest::qWait(2500);
        QCOMPARE(connections, 0);
        QCOMPARE(d->page()->title(), QStringLiteral("unchanged"));
        // Fails if the refresh or the clicked link moved the page.
        QCOMPARE(d->page()->url(), QUrl::fromLocalFile(path));
        // The middle of the 60 by 60 image, which sits in the corner because the body has no
        // margin.
        QTRY_COMPARE_WITH_TIMEOUT(pixelAt(d.get(), {30, 30}), QColor(Qt::red), 5000);
        // Shows that requests did reach the guard and were refused, so zero connections is its
        // doing. With the setting off they may be stopped earlier, so the count is not checked
        // then.
        if (guardOnly)
            QVERIFY(d->GetRequestGuard()->GetBlockedCount() > 0);
    }

    // Addresses judged by the rule alone, with no page or view involved.
    void guardRule_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        const QString folder = QStringLiteral("/tmp/msg-1");
        QTest::newRow("beside the body") << "file:///tmp/msg-1/part1.png" << true;
        QTest::newRow("in a subfolder") << "file:///tmp/msg-1/parts/p.png" << true;
        // Starts with the folder's path but resolves to /tmp/secret.png, so the path has to be
        // cleaned before it is compared.
        QTest::newRow("climbing out") << "file:///tmp/msg-1/../secret.png" << false;
        // "/tmp/msg-10" begins with "/tmp/msg-1", so a plain comparison of beginnings would let it
        // in; the match must end at a folder boundary.
        QTest::newRow("a sibling folder with the same start") << "file:///tmp/msg-10/p.png" << false;
        QTest::newRow("elsewhere on disk") << "file:///etc/passwd" << false;
        // The path is inside the folder, but the host part points to another machine.
        QTest::newRow("file on another host") << "file://server/tmp/msg-1/p.png" << false;
        // data and cid addresses name no place on disk, so the folder has no say in them.
        QTest::newRow("data") << "data:image/png;base64,AAAA" << true;
        QTest::newRow("cid") << "cid:part1@example" << true;
        QTest::newRow("http") << "http://example.invalid/p.png" << false;
        QTest::newRow("https") << "https://example.invalid/p.png" << false;
        QTest::newRow("ftp") << "ftp://example.invalid/p.png" << false;
        QTest::newRow("websocket") << "ws://example.invalid/" << false;
        QTest::newRow("blob") << "blob:null/1234" << false;
    }
    void guardRule()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        CBodyRequestGuard guard;
        guard.SetAllowedFolder(QStringLiteral("/tmp/msg-1"));
        QCOMPARE(guard.IsAllowed(QUrl(url)), allowed);
        // Taking the folder away closes file access altogether: the file tried here is one the
        // first row accepts.
        guard.SetAllowedFolder(QString());
        QVERIFY(!guard.IsAllowed(QUrl(QStringLiteral("file:///tmp/msg-1/part1.png"))));
    }

    // The frames of a frameset beside the body load with it; a remote frame does not.
    void framesetLoadsItsFrames()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QVERIFY(writeFile(m_dir.filePath(QStringLiteral("left.html")),
                          "<body style='background:#ff0000'></body>"));
        QVERIFY(writeFile(m_dir.filePath(QStringLiteral("right.html")),
                          "<body style='background:#0000ff'></body>"));
        // Of 500 pixels the frames take 200, 150 and 150. The two local ones thus span 0 to 200
        // and 200 to 350, and the pixels at x = 100 and x = 275 are their middles.
        const QString path =
            body(QStringLiteral("frames.html"),
                 "<html><frameset cols='40%,30%,30%'><frame src='left.html'><frame src='right.html'>"
                 "<frame src='http://127.0.0.1:" +
                     QByteArray::number(server.serverPort()) + "/f'></frameset></html>");
        auto d = makeDisplay();
        QVERIFY(d);
        QVERIFY(shown(*d, [&] { d->ShowFile(path); }));
        QTRY_COMPARE_WITH_TIMEOUT(pixelAt(d.get(), {100, 150}), QColor(Qt::red), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(pixelAt(d.get(), {275, 150}), QColor(Qt::blue), 5000);
        // Gives the remote frame time to try, and runs the event loop so that the server would
        // notice a connection.
        QTest::qWait(500);
        QVERIFY(!server.hasPendingConnections());
        // Frames load by navigating too, and must not be mistaken for clicked links and handed to
        // the browser.
        QVERIFY(m_opened.isEmpty());
    }

    void focus()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* other = new QLineEdit(&window);
        // Belongs to the window, which deletes it with its other children, so no unique_ptr is
        // used here.
        auto* d = new CHTMLBodyDisplay(&m_commands, &window);
        layout->addWidget(other);
        layout->addWidget(d);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        // A widget has keyboard focus only in an active window, so the focus checks wait for that.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // A first load is finished before the focus is moved, so that the one below is an ordinary
        // change of message.
        QVERIFY(shown(*d, [&] { d->ShowEmpty(); }));
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        // Loading a message does not take the focus from where the user is.
        QVERIFY(shown(*d, [&] { d->ShowLockedNotice(); }));
        QVERIFY(other->hasFocus());
        QVERIFY(!d->HasFocus());
        // Asked for directly, the display does take the focus, though perhaps only after some
        // events have run.
        d->FocusDisplay();
        QTRY_VERIFY(d->HasFocus());
    }

    void contextMenuAndEditing()
    {
        auto d = makeDisplay();
        QVERIFY(d);
        const QString path = body(QStringLiteral("menu.html"), "<p>Some words to select</p>");
        QVERIFY(shown(*d, [&] { d->ShowFile(path); }));
        // A message body is for reading: cutting and pasting are off, while selecting all is
        // possible from the start.
        QVERIFY(!d->CanCut() && !d->CanPaste() && d->CanSelectAll());
        QVERIFY(!d->CanCopy());
        d->SelectAll();
        // The selection is made in the page's own process and reported back later, so CanCopy()
        // turns true only after a while.
        QTRY_VERIFY(d->CanCopy());

        QString seen;
        // Has to be set up before the click, since the open menu waits for an answer. It fills
        // seen with the menu's state, then triggers Select All and closes the menu.
        answerNextMenu(ID_BODY_SELECT_ALL, &seen);
        // The view asks for its menu itself, after the page saw the click.
        QWidget* target = d->focusProxy();
        QVERIFY(target);
        QTest::mouseMove(target, {50, 50});
        QTest::mouseClick(target, Qt::RightButton, {}, {50, 50});
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), 5000);
        QCOMPARE(seen, QStringLiteral("6601:on 6602:on"));
        // One entry only: choosing from the menu sends a command to the receiver, whereas the
        // direct SelectAll() call above sent none.
        QCOMPARE(m_commands.commands, std::vector<std::uint32_t>{ID_BODY_SELECT_ALL});
    }
};

QTEST_MAIN(TestDisplayHtml)
#include "tst_display_html.moc"
