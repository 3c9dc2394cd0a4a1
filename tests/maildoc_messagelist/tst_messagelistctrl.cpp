// The message list on a real store: loading and its order, the stored sort, column clicks, the
// outgoing folders' Sent rule, live changes from the engine's notifications, drawing choices,
// keys, and Find / Find Next with their questions.

#include "ListFixture.h"
#include "maildoc/messagelist/CMessageListCtrl.h"
#include "maildoc/messagelist/CMessageListDelegate.h"
#include "maildoc/messagelist/CMessageListModel.h"
#include "maildoc/messagelist/CVFlatHeaderCtrl.h"
#include "maildoc/messagelist/MessageListFormat.h"
#include "maildoc/messagelist/MessageListMessages.h"
#include "maileng/Notifications.h"
#include "suite/CBaseMDIChildWnd.h"
#include "suite/CCustomStatusBar.h"
#include "suite/WindowMessages.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

using namespace ListFixture;

namespace {
// Stands where the view does: the list's parent, recording what the list tells it.
class ParentRecorder : public QWidget, public IMessageReceiver
{
public:
    QList<std::uint32_t> messages;
    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t, std::intptr_t) override
    {
        messages << msg;
        return 1;
    }
    int Count(std::uint32_t msg) const { return int(messages.count(msg)); }

protected:
    bool event(QEvent* e) override { return DispatchWindowMessage(this, e) || QWidget::event(e); }
};

class StateListener : public CMessageListStateListener
{
public:
    QList<QList<std::uint32_t>> calls;
    void OnMessageStateChanged(int row, std::uint32_t oldState, std::uint32_t newState) override
    {
        calls << QList<std::uint32_t>{std::uint32_t(row), oldState, newState};
    }
};

std::string dateHeader(int day)
{
    return "Mon, " + std::to_string(day) + " Jan 2024 10:00:00 +0000";
}
} // namespace

class TestMessageListCtrl : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    std::unique_ptr<ParentRecorder> m_parent;
    CMessageListCtrl* m_list = nullptr;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    int m_profiles = 0;

    // Shows the folder and waits until the list has loaded it.
    void show(FolderID folder)
    {
        const int loaded = m_parent->Count(WM_MBX_MESSAGES_LOADED);
        m_list->SetFolder(folder);
        QTRY_COMPARE(m_parent->Count(WM_MBX_MESSAGES_LOADED), loaded + 1);
    }
    void newList()
    {
        m_tester.reset();
        m_parent = std::make_unique<ParentRecorder>();
        m_parent->resize(616, 300);
        m_list = new CMessageListCtrl(m_parent.get());
        m_list->setGeometry(0, 0, 616, 300);
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_list->GetModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_parent->show();
    }
    CProfileReg reg() { return CProfileReg(CProfileReg::GetDefaultProfileName()); }

private slots:
    void init()
    {
        m_host = std::make_unique<TestHost>();
        StartComponent(QStringLiteral("list%1").arg(++m_profiles));
        newList();
    }
    void cleanup()
    {
        m_tester.reset();
        m_parent.reset();
        StopComponent();
        m_host.reset();
    }

    void loadsNewestFirstWithDefaultWidths()
    {
        Add(Inbox(), {.subject = "middle"}, 2000);
        Add(Inbox(), {.subject = "newest"}, 3000);
        Add(Inbox(), {.subject = "oldest"}, 1000);
        show(Inbox());
        QCOMPARE(Subjects(*m_list), (QStringList{"newest", "middle", "oldest"}));
        QCOMPARE(m_list->FirstSelectedRow(), 0);
        QCOMPARE(m_list->currentIndex().row(), 0);
        QCOMPARE(m_parent->Count(WM_MBX_LIST_EMPTY), 0);
        QCOMPARE(m_list->GetHeader()->GetSortColumn(), 2);
        QVERIFY(!m_list->GetHeader()->IsSortAscending());
        const int w = m_list->viewport()->width() - 16;
        QCOMPARE(m_list->GetHeader()->sectionSize(0), w * 3 / 10);
        QCOMPARE(m_list->GetHeader()->sectionSize(1), w * 2 / 5);
        // The last column stretches: the columns fill the pane, at first and after the pane grows.
        const auto fills = [this] {
            const CVFlatHeaderCtrl* h = m_list->GetHeader();
            return h->sectionSize(0) + h->sectionSize(1) + h->sectionSize(2) == m_list->viewport()->width();
        };
        QVERIFY(m_list->GetHeader()->stretchLastSection());
        QTRY_VERIFY(fills());
        m_list->setGeometry(0, 0, 900, 300);
        QTRY_VERIFY(fills());
        m_list->setGeometry(0, 0, 616, 300);
        QTRY_VERIFY(fills());
        QCOMPARE(m_list->GetModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("From"));
        QCOMPARE(m_list->GetModel()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Received"));
        // The selection spans the whole row: under the icons at its left and out to the pane's edge.
        m_list->setFocus();
        QTRY_VERIFY(m_list->hasFocus());
        const QImage shot = m_list->viewport()->grab().toImage();
        const QRect row = m_list->visualRect(m_list->GetModel()->index(0, 0));
        const QColor highlight = m_list->palette().color(QPalette::Highlight);
        for (const QPoint at : {QPoint(CMessageListDelegate::kIconSize, row.center().y()),
                                QPoint(m_list->viewport()->width() - 3, row.center().y())})
            QCOMPARE(shot.pixelColor(at), highlight);

        // Widths the user set are kept for the next folder and the next list.
        m_list->GetHeader()->resizeSection(1, 250);
        show(GetMailFolderTree()->GetSentFolderID());
        QCOMPARE(m_list->GetHeader()->sectionSize(1), 250);
        QCOMPARE(m_list->GetModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("To"));
        QCOMPARE(m_list->GetModel()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Sent"));
        QCOMPARE(
            reg().GetProfileInt(QStringLiteral("MailDoc"), QStringLiteral("MessageListCtrl_Col1Width"), 0),
            250);
    }

    void storedSortFieldSevenReadsAsTheDateColumn()
    {
        m_tester.reset();
        m_parent.reset(); // a list writes its sort when it goes
        reg().WriteProfileInt(QStringLiteral("MailDoc"), QStringLiteral("MessageListCtrl_SortField"), 7);
        reg().WriteProfileInt(QStringLiteral("MailDoc"), QStringLiteral("MessageListCtrl_SortAscending"), 1);
        newList();
        Add(Inbox(), {.subject = "b"}, 2000);
        Add(Inbox(), {.subject = "a"}, 1000);
        show(Inbox());
        QCOMPARE(m_list->GetSortKey(), MessageSort::kReceived);
        QCOMPARE(Subjects(*m_list), (QStringList{"a", "b"}));
        QCOMPARE(m_list->GetHeader()->GetSortColumn(), 2);
        QVERIFY(m_list->GetHeader()->IsSortAscending());
    }

    void subjectClickedTwiceThenTheDateColumn()
    {
        Add(Inbox(), {.subject = "banana"}, 1000);
        Add(Inbox(), {.subject = "Apple"}, 3000);
        Add(Inbox(), {.subject = "cherry"}, 2000);
        show(Inbox());
        const MessageID selected = m_list->GetMessageInfo(0)->GetMessageID();
        m_list->OnColumnClick(1);
        QCOMPARE(Subjects(*m_list), (QStringList{"Apple", "banana", "cherry"}));
        // The selection follows its row through the sort.
        QCOMPARE(m_list->GetMessageInfo(m_list->FirstSelectedRow())->GetMessageID(), selected);
        QCOMPARE(m_list->GetSelectedCount(), 1);
        m_list->OnColumnClick(1);
        QCOMPARE(Subjects(*m_list), (QStringList{"cherry", "banana", "Apple"}));
        QVERIFY(!m_list->GetHeader()->IsSortAscending());
        m_list->OnColumnClick(2);
        QCOMPARE(Subjects(*m_list), (QStringList{"banana", "cherry", "Apple"}));
        QCOMPARE(m_list->GetHeader()->GetSortColumn(), 2);
        QVERIFY(m_list->GetHeader()->IsSortAscending());
        // Stored when the folder changes.
        show(Inbox());
        QCOMPARE(
            reg().GetProfileInt(QStringLiteral("MailDoc"), QStringLiteral("MessageListCtrl_SortField"), -1),
            2);
        QCOMPARE(reg().GetProfileInt(QStringLiteral("MailDoc"),
                                     QStringLiteral("MessageListCtrl_SortAscending"), -1),
                 1);
    }

    void unsentRowsStayOnTopOfTheSentColumn()
    {
        const FolderID sent = GetMailFolderTree()->GetSentFolderID();
        Add(sent, {.subject = "day 2", .date = dateHeader(2)});
        Add(sent, {.subject = "no date", .date = "not a date at all"});
        Add(sent, {.subject = "day 5", .date = dateHeader(5)});
        show(sent);
        QCOMPARE(m_list->GetSortKey(), MessageSort::kSent);
        QCOMPARE(Subjects(*m_list), (QStringList{"no date", "day 5", "day 2"}));
        QCOMPARE(m_list->GetModel()->index(0, 2).data().toString(), QStringLiteral("None"));
        m_list->OnColumnClick(2); // the same column: now ascending
        QCOMPARE(Subjects(*m_list), (QStringList{"no date", "day 2", "day 5"}));
        // The first column of an outgoing folder sorts by the To list.
        Add(sent, {.to = "Zed <z@x>", .subject = "to zed"});
        m_list->OnColumnClick(0);
        QTRY_COMPARE(m_list->GetItemCount(), 4);
        QCOMPARE(Subjects(*m_list).last(), QStringLiteral("to zed"));
    }

    void invalidReceivedDateSortsAndShowsByTheHeaderDate()
    {
        Add(Inbox(), {.subject = "header day 3", .date = dateHeader(3)}, INVALID_MAIL_DATE);
        const MailDate day2 = QDateTime(QDate(2024, 1, 2), QTime(10, 0), Qt::UTC).toSecsSinceEpoch();
        const MailDate day4 = QDateTime(QDate(2024, 1, 4), QTime(10, 0), Qt::UTC).toSecsSinceEpoch();
        Add(Inbox(), {.subject = "received day 2"}, day2);
        Add(Inbox(), {.subject = "received day 4"}, day4);
        show(Inbox());
        QCOMPARE(Subjects(*m_list), (QStringList{"received day 4", "header day 3", "received day 2"}));
        const MailDate day3 = QDateTime(QDate(2024, 1, 3), QTime(10, 0), Qt::UTC).toSecsSinceEpoch();
        QCOMPARE(m_list->GetModel()->index(1, 2).data().toString(), MessageListFormat::FormatDate(day3));
    }

    void rootShowsNoColumnsAndNoRows()
    {
        Add(Inbox(), {});
        show(Inbox());
        m_list->SetFolder(GetMailFolderTree()->GetRootFolderID());
        QCOMPARE(m_list->GetModel()->columnCount(), 0);
        QTRY_COMPARE(m_parent->Count(WM_MBX_LIST_EMPTY), 1);
        QCOMPARE(m_list->GetItemCount(), 0);
        QCOMPARE(m_list->GetHeader()->GetSortColumn(), -1);
    }

    void followsTheEngine()
    {
        StateListener listener;
        m_list->SetStateChangeListener(&listener);
        const MessageID older = Add(Inbox(), {.subject = "older"}, 1000);
        const MessageID newest = Add(Inbox(), {.subject = "newest"}, 5000);
        show(Inbox());
        m_list->SelectOnly(1); // "older"

        // New mail goes to its sorted place; the selection stays on its message.
        Add(Inbox(), {.subject = "middle"}, 3000);
        QTRY_COMPARE(m_list->GetItemCount(), 3);
        QCOMPARE(Subjects(*m_list), (QStringList{"newest", "middle", "older"}));
        QCOMPARE(m_list->GetMessageInfo(m_list->FirstSelectedRow())->GetMessageID(), older);

        QVERIFY(GetMessageMgr()->MarkMessage(Inbox(), newest, false));
        QTRY_VERIFY(!m_list->GetMessageInfo(0)->GetUnread());

        // A message being sent: the listener hears old and new state.
        m_list->OnEngineMessage(WM_ME_MESSAGE_STATE_CHANGED, MS_LOCKED,
                                reinterpret_cast<std::intptr_t>(new TChangeRecord{Inbox(), newest}));
        QCOMPARE(listener.calls, (QList<QList<std::uint32_t>>{{0, MS_ORDINARY, MS_LOCKED}}));
        QCOMPARE(m_list->GetMessageInfo(0)->GetState(), std::uint32_t(MS_LOCKED));
        // Changes for another folder, or for a message without a row, do nothing.
        m_list->OnEngineMessage(WM_ME_MESSAGE_REMOVED, 0,
                                reinterpret_cast<std::intptr_t>(new TChangeRecord{Inbox() + 100, newest}));
        m_list->OnEngineMessage(WM_ME_MESSAGE_STATE_CHANGED, MS_DRAFT,
                                reinterpret_cast<std::intptr_t>(new TChangeRecord{Inbox(), 987654}));
        QCOMPARE(m_list->GetItemCount(), 3);
        QCOMPARE(listener.calls.size(), 1);

        QVERIFY(GetMessageMgr()->DeleteMessage(Inbox(), older));
        QTRY_COMPARE(m_list->GetItemCount(), 2);
        QCOMPARE(Subjects(*m_list), (QStringList{"newest", "middle"}));
        m_list->SetStateChangeListener(nullptr);
    }

    // The list keeps ids, states and sort keys; the records come from the store as rows are
    // drawn or asked for, through a cache smaller than this folder.
    void rowsBeyondTheRecordCacheAreReadFromTheStore()
    {
        const int n = int(CMessageListModel::kCachedRecords) + 8;
        QStringList expected;
        for (int i = 0; i < n; ++i) {
            const std::string subject = "s" + std::to_string(1000 + i);
            Add(Inbox(), {.subject = subject}, 1000 + i);
            expected.prepend(QString::fromStdString(subject));
        }
        show(Inbox());
        // Twice: the second walk reads again what the first pushed out.
        QCOMPARE(Subjects(*m_list), expected);
        QCOMPARE(Subjects(*m_list), expected);
        // Rows 0-7 were pushed out last. The list's own state is what a record shows.
        const MessageID top = m_list->GetMessageIDAt(0);
        m_list->OnEngineMessage(WM_ME_MESSAGE_STATE_CHANGED, MS_LOCKED,
                                reinterpret_cast<std::intptr_t>(new TChangeRecord{Inbox(), top}));
        QCOMPARE(m_list->GetStateAt(0), std::uint32_t(MS_LOCKED));
        QCOMPARE(m_list->GetMessageInfo(0)->GetState(), std::uint32_t(MS_LOCKED));
        QCOMPARE(m_list->GetMessageInfo(0)->GetMessageID(), top);
        // A message gone from the store before its removal is told reads as its id alone.
        const MessageID gone = m_list->GetMessageIDAt(3);
        QVERIFY(GetMessageMgr()->PermanentlyDeleteMessage(Inbox(), gone));
        const CMessageInfo* standIn = m_list->GetMessageInfo(3);
        QVERIFY(standIn);
        QCOMPARE(standIn->GetMessageID(), gone);
        QTRY_COMPARE(m_list->GetItemCount(), n - 1);
        QCOMPARE(m_list->FindRow(Inbox(), gone), -1);
        QCOMPARE(m_list->GetMessageIDAt(n), INVALID_MESSAGE_ID);
    }

    // Mail stored between showing the folder and reading its rows is told by a notification as
    // well: it has one row whichever comes first.
    void mailArrivingWhileTheFolderLoadsHasOneRow()
    {
        Add(Inbox(), {.subject = "before"}, 1000);
        const int loaded = m_parent->Count(WM_MBX_MESSAGES_LOADED);
        m_list->SetFolder(Inbox());
        Add(Inbox(), {.subject = "during"}, 2000);
        QTRY_COMPARE(m_parent->Count(WM_MBX_MESSAGES_LOADED), loaded + 1);
        QTRY_COMPARE(Subjects(*m_list), (QStringList{"during", "before"}));
        // A folder left before its rows were read tells nothing of them.
        const FolderID sent = GetMailFolderTree()->GetSentFolderID();
        m_list->SetFolder(Inbox());
        m_list->SetFolder(sent);
        QTRY_COMPARE(m_parent->Count(WM_MBX_MESSAGES_LOADED), loaded + 2);
        QCOMPARE(m_list->GetItemCount(), 0);
    }

    void drawingChoices()
    {
        Add(Inbox(), {.subject = "Hi"}, 1000, true);
        show(Inbox());
        CMessageInfo info = *m_list->GetMessageInfo(0);
        const CMessageListDelegate* d = m_list->GetDelegate();
        QCOMPARE(d->FontFor(info).weight(), QFont::Bold);
        QCOMPARE(CMessageListDelegate::EnvelopeImage(info), 0);
        info.SetUnread(false);
        QVERIFY(!d->FontFor(info).bold() && !d->FontFor(info).italic());
        QCOMPARE(CMessageListDelegate::EnvelopeImage(info), 1);
        info.SetUnread(true);
        info.SetState(MS_LOCKED);
        QVERIFY(d->FontFor(info).italic() && !d->FontFor(info).bold()); // italic wins over bold
        QCOMPARE(CMessageListDelegate::EnvelopeImage(info), 3);
        info.SetState(MS_DRAFT);
        QCOMPARE(CMessageListDelegate::EnvelopeImage(info), 2);
        info.SetState(MS_WAITING);
        QCOMPARE(CMessageListDelegate::EnvelopeImage(info), 3);
        // A two-character subject that does not fit its cell.
        info.SetState(MS_ORDINARY);
        const int width = QFontMetrics(d->FontFor(info)).horizontalAdvance(QStringLiteral("Hi"));
        QCOMPARE(d->FittedText(info, 1, width), QStringLiteral("..."));
        QCOMPARE(d->FittedText(info, 1, width + 1), QStringLiteral("Hi"));
    }

    void keysGoToTheParent()
    {
        QTemporaryDir dir;
        m_list->SetAttachmentHookDirectory(dir.path());
        Add(Inbox(), {.attachment = true});
        show(Inbox());
        m_list->setFocus();
        QTest::keyClick(m_list, Qt::Key_Return);
        QTest::keyClick(m_list, Qt::Key_Delete);
        QTest::keyClick(m_list, Qt::Key_F12);
        QTest::keyClick(m_list, Qt::Key_F12, Qt::ControlModifier);
        QTest::keyClick(m_list, Qt::Key_F11);
        QCOMPARE(m_parent->Count(WM_MBX_LIST_ENTER_KEY), 1);
        QCOMPARE(m_parent->Count(WM_MBX_LIST_DELETE_KEY), 1);
        QCOMPARE(m_parent->Count(WM_MBX_LIST_DEBUG_KEY), 0);
        QTest::keyClick(m_list, Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(m_parent->Count(WM_MBX_LIST_DEBUG_KEY), 1);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("notes.bin"))));
        QTest::keyClick(m_list, Qt::Key_F11, Qt::ControlModifier | Qt::AltModifier);
        QTRY_VERIFY(QFile::exists(dir.filePath(QStringLiteral("notes.bin"))));
        QCOMPARE(m_list->AttachmentHookDirectory(), dir.path());
    }

    // Unless set, the hook's folder is the user's own: a link planted where it belongs is not
    // followed, and the folder it makes is private.
    void attachmentHookFolderIsPrivate()
    {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        QVERIFY(!runtime.isEmpty());
        const QString hook = runtime + "/AttachmentTest";
        QTemporaryDir elsewhere;
        QVERIFY(QFile::link(elsewhere.path(), hook));
        Add(Inbox(), {.attachment = true});
        show(Inbox());
        m_list->setFocus();
        m_list->SetAttachmentHookDirectory(QString());
        QVERIFY(m_list->AttachmentHookDirectory().isEmpty());
        QVERIFY(QFile::remove(hook));
        QCOMPARE(m_list->AttachmentHookDirectory(), hook);
        QTest::keyClick(m_list, Qt::Key_F11, Qt::ControlModifier | Qt::AltModifier);
        QTRY_VERIFY(QFile::exists(hook + "/notes.bin"));
        QCOMPARE(QFileInfo(hook).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                  QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
        QVERIFY(QDir(elsewhere.path()).isEmpty());
        QDir(hook).removeRecursively();
    }

    void findWrapsToTheBeginning()
    {
        Add(Inbox(), {.subject = "one"}, 5000);
        Add(Inbox(), {.subject = "two", .body = "the Needle is here"}, 4000);
        Add(Inbox(), {.subject = "three"}, 3000);
        Add(Inbox(), {.subject = "four"}, 2000);
        show(Inbox());
        m_list->SelectOnly(1);
        // The only match is the selected row: walk to the end, ask, find it again from the top.
        DialogScript::Push(QStringLiteral("FindMessageDlg"), IDOK,
                           {{QStringLiteral("text"), QStringLiteral(" needle ")}});
        MessageBoxScript::Push(IDYES);
        m_list->Find();
        QTRY_VERIFY(!m_list->IsSearching());
        QCOMPARE(m_list->GetSearchText(), QStringLiteral("needle"));
        QCOMPARE(MessageBoxScript::AskedQuestions().size(), 1);
        QCOMPARE(MessageBoxScript::AskedQuestions().first().text, CStringTable::Load(7670));
        QCOMPARE(m_list->SelectedRows(), std::vector<int>{1});

        // A subject match, from the row after the selection; No at the question stops quietly.
        MessageBoxScript::ClearAsked();
        DialogScript::Push(QStringLiteral("FindMessageDlg"), IDOK,
                           {{QStringLiteral("text"), QStringLiteral("ONE")}});
        MessageBoxScript::Push(IDYES);
        m_list->Find();
        QTRY_VERIFY(!m_list->IsSearching());
        QCOMPARE(m_list->SelectedRows(), std::vector<int>{0});
        MessageBoxScript::ClearAsked();
        m_list->SelectOnly(3);
        MessageBoxScript::Push(IDNO);
        m_list->FindNext(); // the last row is selected: asked before any search
        QCOMPARE(MessageBoxScript::AskedQuestions().size(), 1);
        QCOMPARE(m_list->SelectedRows(), std::vector<int>{3});

        // Nothing anywhere: searched from the top, "No matching messages were found."
        MessageBoxScript::ClearAsked();
        m_list->SelectNone();
        DialogScript::Push(QStringLiteral("FindMessageDlg"), IDOK,
                           {{QStringLiteral("text"), QStringLiteral("absent")}});
        MessageBoxScript::Push(IDOK);
        const int asked = DialogScript::TimesAsked(QStringLiteral("FindMessageDlg"));
        m_list->FindNext(); // nothing selected: Find Next opens Find
        QTRY_VERIFY(!m_list->IsSearching());
        QCOMPARE(DialogScript::TimesAsked(QStringLiteral("FindMessageDlg")), asked + 1);
        QCOMPARE(MessageBoxScript::AskedQuestions().size(), 1);
        QCOMPARE(MessageBoxScript::AskedQuestions().first().text, CStringTable::Load(7671));
        QCOMPARE(m_list->GetSearchText(), QStringLiteral("absent"));
    }

    // The search runs beside the window: Find returns at once, the event loop keeps turning while
    // the messages are read, and the match is selected when the worker is done. Cancel ends a
    // search quietly.
    void findLeavesTheWindowResponsive()
    {
        // Signs only: no word narrows the search, so every message is read.
        for (int i = 0; i < 1500; ++i)
            Add(Inbox(), {.subject = "m" + std::to_string(i), .body = i == 0 ? "the end!?" : "plain text"},
                10000 + i);
        show(Inbox());
        m_list->SelectOnly(0);
        int ticks = 0, ticksWhileSearching = 0;
        QTimer watchdog;
        watchdog.setInterval(0);
        connect(&watchdog, &QTimer::timeout, this, [&] {
            ++ticks;
            ticksWhileSearching += m_list->IsSearching();
        });
        watchdog.start();
        DialogScript::Push(QStringLiteral("FindMessageDlg"), IDOK,
                           {{QStringLiteral("text"), QStringLiteral("!?")}});
        m_list->Find();
        QVERIFY(m_list->IsSearching()); // returned before the search ended
        QTRY_VERIFY(!m_list->IsSearching());
        QVERIFY(ticksWhileSearching > 0);
        QCOMPARE(m_list->SelectedRows(), std::vector<int>{1499}); // the oldest, at the bottom
        QVERIFY(MessageBoxScript::AskedQuestions().isEmpty());

        // In a window with a status bar: the progress and its Cancel button are there.
        CBaseMDIChildWnd window(nullptr);
        CCustomStatusBar* bar = window.CreateCustomStatusBar();
        m_parent->setParent(&window);
        m_list->SelectOnly(0);
        DialogScript::Push(QStringLiteral("FindMessageDlg"), IDOK,
                           {{QStringLiteral("text"), QStringLiteral("?!")}});
        m_list->Find();
        QVERIFY(m_list->IsSearching());
        auto* progress = bar->findChild<QLabel*>(QStringLiteral("SearchProgressText"));
        QVERIFY(progress);
        QVERIFY(progress->text().startsWith(CStringTable::Load(7900).section(QLatin1Char('%'), 0, 0)));
        auto* cancel = bar->findChild<QPushButton*>(QStringLiteral("SearchCancel"));
        QVERIFY(cancel);
        cancel->click();
        QVERIFY(!m_list->IsSearching());
        QTRY_VERIFY(!bar->findChild<QPushButton*>(QStringLiteral("SearchCancel")));
        m_parent->setParent(nullptr);
        const int after = ticks;
        QTRY_VERIFY(ticks > after + 2); // a late answer of the worker would have come by now
        QVERIFY(MessageBoxScript::AskedQuestions().isEmpty()); // no "no match", no question
        QCOMPARE(m_list->SelectedRows(), std::vector<int>{0});
    }

    void findRefusesABlankEntryAndAnEmptyFolder()
    {
        MessageBoxScript::Push(IDOK);
        m_list->Find(); // nothing shown yet: no rows
        QCOMPARE(MessageBoxScript::AskedQuestions().first().text, CStringTable::Load(7799));
        QCOMPARE(DialogScript::TimesAsked(QStringLiteral("FindMessageDlg")), 0);

        Add(Inbox(), {.subject = "alpha"});
        show(Inbox());
        MessageBoxScript::ClearAsked();
        DialogScript::Push(QStringLiteral("FindMessageDlg"), IDOK,
                           {{QStringLiteral("text"), QStringLiteral("   ")}});
        DialogScript::Push(QStringLiteral("FindMessageDlg"), IDCANCEL);
        MessageBoxScript::Push(IDOK);
        m_list->Find();
        QCOMPARE(MessageBoxScript::AskedQuestions().size(), 1);
        QCOMPARE(MessageBoxScript::AskedQuestions().first().text, CStringTable::Load(7669));
        QVERIFY(!m_list->HasSearchText());
    }
};

QTEST_MAIN(TestMessageListCtrl)
#include "tst_messagelistctrl.moc"
