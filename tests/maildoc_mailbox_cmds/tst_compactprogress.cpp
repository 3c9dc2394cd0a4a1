// The compacting dialog with the work given to it: stages in order on a thread of their own, the
// dialog closing by itself, refusing Escape and the close box, and closing when there is nothing
// it may do; then once on a real store.

#include "TestHost.h"
#include "config/CMail.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/comm/CCompactProgressDlg.h"
#include "maildoc/shell/MailDocComponent.h"
#include "maileng/CMailCommunicator.h"
#include "suite/CProfileReg.h"
#include "suite/CStringTable.h"
#include "suite/DialogScript.h"

#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <memory>

namespace {
// What the worker did, in order, and on which thread.
struct TJournal
{
    // Guards both lists, because Note is called on the dialog's worker thread. The tests read
    // steps and threads without the lock, so they do it after Run has returned.
    QMutex mutex;
    QStringList steps;
    QList<QThread*> threads;
    void Note(const QString& step)
    {
        QMutexLocker lock(&mutex);
        steps << step;
        threads << QThread::currentThread();
    }
};

// Builds work that touches no store: each call writes its name to the journal, and disableWorks is
// what the disable call reports back. The lambdas keep bare pointers, so the journal and the
// semaphore must outlive the dialog; the tests declare them before it.
CCompactProgressDlg::TWork journaled(TJournal* journal, bool disableWorks = true,
                                     QSemaphore* holdFirst = nullptr)
{
    CCompactProgressDlg::TWork work;
    work.disableCommunication = [=] {
        journal->Note(QStringLiteral("disable"));
        return disableWorks;
    };
    work.enableCommunication = [=] { journal->Note(QStringLiteral("enable")); };
    const char* names[] = {"folders", "address book", "blocked senders"};
    // Capturing by value gives each stage its own i and its own copy of the names array. Captured
    // by reference, both would be gone by the time the worker calls the stage.
    for (int i = 0; i < 3; ++i)
        work.stages[static_cast<std::size_t>(i)] = [=] {
            // Stage 0 alone waits, and it waits before Note, so "folders" stays out of the journal
            // until the test releases the semaphore.
            if (i == 0 && holdFirst)
                holdFirst->acquire();
            journal->Note(QLatin1String(names[i]));
            return true;
        };
    return work;
}

QStringList stageTexts()
{
    QStringList texts;
    for (std::uint32_t id : CCompactProgressDlg::kStageTextIds)
        texts << CStringTable::Load(id);
    return texts;
}
} // namespace

class TestCompactProgress : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;

private slots:
    void initTestCase()
    {
        // The profile is made the default and saved before the component starts, so both settings
        // are already stored as off at that point.
        CProfileReg::SetDefaultProfileName(QStringLiteral("compact"));
        CMail mail;
        mail.Load("compact");
        mail.SetCheckDefaultMailClient(false);
        mail.SetOfferAccountSetup(false);
        QVERIFY(mail.Save("compact"));
        QCOMPARE(MailDocComponent::InitializeDocComponent(), 1);
    }
    void cleanupTestCase() { MailDocComponent::ShutdownDocComponent(); }
    void init() { m_host = std::make_unique<TestHost>(); }
    void cleanup()
    {
        m_host.reset();
        DialogScript::Clear();
    }

    void stagesRunInOrderOffTheUiThreadAndTheDialogCloses()
    {
        TJournal journal;
        CCompactProgressDlg dlg(nullptr, journaled(&journal));
        QCOMPARE(dlg.GetStageText(), QStringLiteral("Compacting..."));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Compacting"));
        QCOMPARE(dlg.Run(), int(QDialog::Accepted));
        QVERIFY(dlg.IsFinished());
        QVERIFY(!dlg.isVisible());
        QCOMPARE(journal.steps,
                 (QStringList{"disable", "folders", "address book", "blocked senders", "enable"}));
        for (QThread* t : journal.threads)
            QVERIFY(t != QThread::currentThread());
        QCOMPARE(dlg.ShownStages(), stageTexts());
        QCOMPARE(dlg.GetStageText(), stageTexts().last());
    }

    void escapeAndTheCloseBoxDoNotClose()
    {
        TJournal journal;
        QSemaphore hold;
        CCompactProgressDlg dlg(nullptr, journaled(&journal, true, &hold));
        bool stayedOpen = false;
        QString textMeanwhile;
        // Run blocks until the dialog closes, so the checks are queued first and run from its
        // event loop. What they see is kept in locals and compared after Run has returned.
        QTimer::singleShot(0, &dlg, [&] {
            QTRY_VERIFY(dlg.isVisible());
            QTest::keyClick(&dlg, Qt::Key_Escape);
            dlg.close();
            QCoreApplication::processEvents();
            stayedOpen = dlg.isVisible();
            // The first stage is still held by the semaphore, so the text cannot move on to the
            // second stage while it is read here.
            QTRY_COMPARE(dlg.GetStageText(), stageTexts().first());
            textMeanwhile = dlg.GetStageText();
            hold.release();
        });
        dlg.Run();
        QVERIFY(stayedOpen);
        QCOMPARE(textMeanwhile, stageTexts().first());
        QVERIFY(!dlg.isVisible());
        QCOMPARE(journal.steps.size(), 5);
    }

    void closesWhenCommunicationCannotBeStopped()
    {
        TJournal journal;
        CCompactProgressDlg dlg(nullptr, journaled(&journal, false));
        dlg.Run();
        QVERIFY(dlg.IsFinished());
        // A refused disable ends the work at once: no stage runs, and enable is not called either,
        // as there is nothing to give back.
        QCOMPARE(journal.steps, QStringList{"disable"});
        QVERIFY(dlg.ShownStages().isEmpty());
    }

    void compactsARealStore()
    {
        {
            // With no work passed in, the dialog uses its own on the component's store. The inner
            // block destroys the dialog before the communication state is checked.
            CCompactProgressDlg dlg;
            dlg.Run();
            QCOMPARE(dlg.ShownStages(), stageTexts());
        }
        QCOMPARE(DialogScript::TimesAsked(QLatin1String(CCompactProgressDlg::kScriptName)), 1);
        // The worker gives the communication back when it is done.
        QVERIFY(GetMailCommunicator()->IsCommunicationEnabled());
    }
};

QTEST_MAIN(TestCompactProgress)
#include "tst_compactprogress.moc"
