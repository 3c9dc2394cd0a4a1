// Templates, documents and frames: notifications reach the open documents, and documents and
// frames take each other down exactly once (run under the ASan preset too).
#include "suite/CBaseDocument.h"
#include "suite/CBaseMDIChildWnd.h"
#include "suite/CBaseMDIFrameWnd.h"
#include "suite/CBaseMultiDocTemplate.h"
#include "suite/CSuiteApp.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

namespace {

// Collects the calls of several documents in one list, so a test can check their order across
// documents as well as their number.
struct TLog
{
    QStringList calls;
};

// A document whose answers are set by the test. It writes each question into the shared log under
// its own name, and can close itself in the middle of answering.
class CTestDoc : public CBaseDocument
{
public:
    CTestDoc(TLog& log, QString name, bool allowExit = true)
        : m_log(log), m_name(std::move(name)), m_allowExit(allowExit)
    {
    }
    // Answering false makes the template give up opening the document; openFailuresLeaveNothing
    // relies on this.
    bool OnNewDocument() override { return m_acceptNew; }
    bool CanExitApplication() override
    {
        m_log.calls << m_name + ":exit";
        // Copied to the stack first, because OnCloseDocument destroys this object and m_allowExit
        // with it; after that call only the local may be read.
        const bool allow = m_allowExit;
        if (m_closeWhenAsked)
            OnCloseDocument(); // gone from here on
        return allow;
    }
    void LoadNewProfile(const char* profile) override { m_log.calls << m_name + ":profile:" + profile; }

    bool m_acceptNew = true;
    // Makes CanExitApplication close the document before it returns, which shortens the template's
    // list while the template is still asking.
    bool m_closeWhenAsked = false;

private:
    TLog& m_log;
    QString m_name;
    bool m_allowExit;
};

class CTestFrame : public CBaseMDIChildWnd
{
public:
    using CBaseMDIChildWnd::CBaseMDIChildWnd;
    // CanCloseFrame returns this, so a test can refuse a close and later permit it on the same
    // frame.
    bool m_allowClose = true;

protected:
    bool CanCloseFrame() override { return m_allowClose; }
};

} // namespace

// Each test builds its own host and templates. Frames and documents are watched through QPointer,
// which turns null when the object is deleted, so a test can see a deletion without touching the
// dead object.
class TstDocTemplate : public QObject
{
    Q_OBJECT

    // A host: the application object, optionally with its MDI main window.
    struct THost
    {
        // Without the main window the frames open as top-level windows; with it they become
        // sub-windows of its MDI area.
        explicit THost(bool mdi)
        {
            if (mdi) {
                main = std::make_unique<CBaseMDIFrameWnd>();
                app.SetMainWnd(main.get());
                main->show();
            }
        }
        // The body of a destructor runs before the members go, so the templates close their
        // documents and frames while the main window and the application object still exist.
        ~THost() { app.RemoveAllTemplates(); }
        CSuiteApp app;
        // Declared after app and so destroyed before it; app holds only the plain pointer given to
        // SetMainWnd.
        std::unique_ptr<CBaseMDIFrameWnd> main;
    };

    // Documents are named doc1, doc2 and so on in the order they are made, and those named in
    // refusers answer no when asked about exit. The template is handed to the host's application,
    // and no test deletes it.
    static CBaseMultiDocTemplate* MakeTemplate(THost& host, std::uint32_t id, TLog& log,
                                               const QStringList& refusers = {})
    {
        // The counter is shared through a pointer because the factory may be copied: the copies
        // then go on counting together, and the lambda can change it without being mutable.
        auto names = std::make_shared<int>(0);
        auto* t = new CBaseMultiDocTemplate(
            id,
            [&log, names, refusers] {
                const QString name = QString("doc%1").arg(++*names);
                return new CTestDoc(log, name, !refusers.contains(name));
            },
            [](CBaseDocument* d) { return new CTestFrame(d); }, 0, "Test", true);
        host.app.AddDocTemplate(t);
        return t;
    }

private slots:
    void lookupAndForwarding()
    {
        THost host(false);
        TLog log;
        CBaseMultiDocTemplate* t = MakeTemplate(host, 600, log, {"doc1"});
        // The lookup by id is static, so it finds a template without being given the application;
        // an unknown id gives null.
        QCOMPARE(CBaseMultiDocTemplate::GetDocTemplate(600), t);
        QCOMPARE(CBaseMultiDocTemplate::GetDocTemplate(601), nullptr);
        QVERIFY(t->OpenDocumentFile(nullptr, false));
        QVERIFY(t->OpenDocumentFile(nullptr, false));
        QCOMPARE(t->GetDocuments().size(), std::size_t(2));

        // The first refusal ends the question: the second document is not asked.
        QVERIFY(!t->CanExitApplication());
        QCOMPARE(log.calls, QStringList{"doc1:exit"});
        // Emptied so that the next comparison sees only the profile calls. Unlike the exit
        // question, these go to both documents, in the order of opening.
        log.calls.clear();
        t->LoadNewProfile("alice");
        QCOMPARE(log.calls, (QStringList{"doc1:profile:alice", "doc2:profile:alice"}));
    }

    // A document that closes itself while answering leaves the others to be asked.
    void documentClosingWhileAsked()
    {
        THost host(true);
        TLog log;
        CBaseMultiDocTemplate* t = MakeTemplate(host, 600, log);
        // The cast holds because this template's factory makes nothing but CTestDoc objects.
        auto* first = static_cast<CTestDoc*>(t->OpenDocumentFile(nullptr, true));
        QVERIFY(t->OpenDocumentFile(nullptr, true));
        first->m_closeWhenAsked = true;
        // The first document allows the exit and is gone by the time its answer arrives, so the
        // template must not touch it again or skip its neighbour.
        QVERIFY(t->CanExitApplication());
        QCOMPARE(log.calls, (QStringList{"doc1:exit", "doc2:exit"}));
        QCOMPARE(t->GetDocuments().size(), std::size_t(1));
    }

    // Opening can fail at two points: the document refuses to start as new, or no frame can be
    // made for it. Either way the result is null and no half-opened document stays in the list.
    void openFailuresLeaveNothing()
    {
        THost host(false);
        TLog log;
        auto* refusing = new CBaseMultiDocTemplate(
            700,
            [&log] {
                auto* d = new CTestDoc(log, "x");
                d->m_acceptNew = false;
                return d;
            },
            [](CBaseDocument* d) { return new CTestFrame(d); }, 0, "Refusing", true);
        host.app.AddDocTemplate(refusing);
        QCOMPARE(refusing->OpenDocumentFile(nullptr, false), nullptr);
        QVERIFY(refusing->GetDocuments().empty());

        auto* noFrame = new CBaseMultiDocTemplate(
            701, [&log] { return new CTestDoc(log, "y"); }, [](CBaseDocument*) { return nullptr; }, 0,
            "NoFrame", true);
        host.app.AddDocTemplate(noFrame);
        QCOMPARE(noFrame->OpenDocumentFile(nullptr, false), nullptr);
        QVERIFY(noFrame->GetDocuments().empty());
    }

    // Closing frames one by one: the last one takes the document, in the MDI area and without it.
    void lastFrameTakesTheDocument_data()
    {
        QTest::addColumn<bool>("mdi");
        QTest::newRow("top-level frames") << false;
        QTest::newRow("MDI sub-windows") << true;
    }
    void lastFrameTakesTheDocument()
    {
        QFETCH(bool, mdi);
        THost host(mdi);
        TLog log;
        CBaseMultiDocTemplate* t = MakeTemplate(host, 600, log);
        QPointer<CBaseDocument> doc = t->OpenDocumentFile(nullptr, true);
        QVERIFY(doc);
        // The template made one frame only, so the second is made and added by hand. From here the
        // document has two frames and must outlive the first to close.
        auto* second = new CTestFrame(doc);
        doc->AddFrame(second);
        QVERIFY(second->ShowInHost(true));
        QPointer<CBaseMDIChildWnd> first = doc->GetFrames().front();
        QPointer<CBaseMDIChildWnd> secondGuard = second;

        // A frame that refuses stays, with its document.
        second->m_allowClose = false;
        second->CloseFrame();
        // Gives queued work a turn, so a refused close that had only been postponed could show
        // itself before the check.
        QCoreApplication::processEvents();
        QVERIFY(secondGuard);
        second->m_allowClose = true;

        first->CloseFrame();
        // Waits with the event loop running, because the frame may be deleted only after
        // CloseFrame has returned.
        QTRY_VERIFY(!first);
        QVERIFY(doc);
        QCOMPARE(doc->GetFrames().size(), std::size_t(1));
        second->CloseFrame();
        QTRY_VERIFY(!secondGuard);
        // Checked without waiting: once the last frame is gone, the document must already be gone
        // too.
        QVERIFY(!doc);
        QVERIFY(t->GetDocuments().empty());
    }

    // The document closing its frames: each goes once, the document after them.
    void closeDocumentDeletesFramesOnce_data() { lastFrameTakesTheDocument_data(); }
    void closeDocumentDeletesFramesOnce()
    {
        QFETCH(bool, mdi);
        THost host(mdi);
        TLog log;
        CBaseMultiDocTemplate* t = MakeTemplate(host, 600, log);
        QPointer<CBaseDocument> doc = t->OpenDocumentFile(nullptr, true);
        auto* second = new CTestFrame(doc);
        doc->AddFrame(second);
        QVERIFY(second->ShowInHost(true));
        QPointer<CBaseMDIChildWnd> a = doc->GetFrames()[0], b = doc->GetFrames()[1];
        // The outer window is watched on its own, since in the MDI area an empty sub-window could
        // be left behind after its frame.
        QPointer<QWidget> outer = b->GetOuterWindow();
        doc->OnCloseDocument();
        // No events have run since the call, so OnCloseDocument has to delete document, frames and
        // outer window before it returns.
        QVERIFY(!doc && !a && !b && !outer);
        QVERIFY(t->GetDocuments().empty());
        if (mdi)
            QVERIFY(host.main->GetMdiArea()->subWindowList().isEmpty());
        QCoreApplication::processEvents(); // nothing left queued for the dead
    }

    // The application going away closes every template's documents and frames.
    void shutdownClosesEverything()
    {
        // The log and the guards stand outside the block, because they are needed while the host
        // is being destroyed and afterwards.
        TLog log;
        QPointer<CBaseDocument> doc;
        QPointer<CBaseMDIChildWnd> frame;
        {
            THost host(true);
            CBaseMultiDocTemplate* t = MakeTemplate(host, 600, log);
            doc = t->OpenDocumentFile(nullptr, true);
            frame = doc->GetFirstFrame();
            // A second template with an open document makes the shutdown go through more than one
            // entry.
            MakeTemplate(host, 603, log)->OpenDocumentFile(nullptr, true);
        }
        QVERIFY(!doc && !frame);
        // The static lookup must forget the template too, or it would hand out a dangling pointer.
        QCOMPARE(CBaseMultiDocTemplate::GetDocTemplate(600), nullptr);
    }
};

QTEST_MAIN(TstDocTemplate)
#include "tst_doctemplate.moc"
