// Times the message list on a folder of many messages: from ShowFolder to sorted rows with the
// first one selected, re-sorting by each column, drawing while scrolling, and Find of a word that
// only the last message's body holds.
//
// Usage: mb_bench_messagelist [N] [--startup]   (default 100000 messages, in the Inbox). Works in
// $MB_BENCH_DIR (default /tmp/mb-bench-messagelist) as its HOME and XDG folders, so the filled
// folder is kept between runs; runs offscreen. With --startup (on a folder filled by a run
// before) it times instead the start of a fresh process up to the mailbox window showing the
// Inbox sorted with its first row selected, as the host starts: the component started on the
// profile, the mailbox window opened by its command. MB_BENCH_MBOX=FILE: the messages put in the
// folder are also written to FILE as an mbox, for the peers to open the same corpus.

#include "TestHost.h"
#include "config/CMail.h"
#include "config/SuitePaths.h"
#include "engine/store/BatchImport.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/mailbox/CMailboxFrame.h"
#include "maildoc/messagelist/CMessageListCtrl.h"
#include "maildoc/messagelist/CMessageListModel.h"
#include "maildoc/messagelist/CMessageListView.h"
#include "maildoc/messagelist/MessageListMessages.h"
#include "maildoc/shell/MailDocComponent.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageMgr.h"
#include "suite/CBaseMultiDocTemplate.h"
#include "suite/CProfileReg.h"
#include "suite/DialogScript.h"
#include "suite/VMessageBox.h"
#include "suite/WindowMessages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <random>
#include <string>
#include <time.h>
#include <unistd.h>

namespace {
const char* const kProfile = "mlbench";
const char* const kWord = "zanzibarquux";

class FrameStandIn : public QObject, public IMessageReceiver
{
public:
    int loaded = 0;
    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t, std::intptr_t) override
    {
        loaded += msg == WM_MBX_MESSAGES_LOADED;
        return 1;
    }

protected:
    bool event(QEvent* e) override { return DispatchWindowMessage(this, e) || QObject::event(e); }
};

std::string message(std::size_t i, std::size_t n)
{
    static const char* const names[] = {"Alice Archer", "Bob Baker", "Carol Chen", "Dan Dunn",
                                        "Eve Evans",    "Frank Fox", "Gina Gray",  "Hugo Hart"};
    static const char* const words[] = {"report", "lunch", "budget", "release", "meeting", "invoice", "trip"};
    const std::string s = std::to_string(i);
    return "From: " + std::string(names[(i * 7) % 8]) + " <sender" + std::to_string(i % 97) +
           "@example.org>\n" + "To: Team " + std::to_string(i % 13) + " <team@example.org>\n" +
           "Subject: " + words[(i * 5) % 7] + " " + std::to_string((i * 7919) % 100000) + "\n" +
           "Date: Mon, 1 Jan 2024 10:00:00 +0000\nMessage-ID: <" + s + "@example.org>\n\n" +
           "Body of message " + s + (i + 1 == n ? std::string(" with the word ") + kWord : std::string()) +
           ".\n";
}

double ms(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

double residentBytes()
{
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Bytes malloc has handed out and not taken back (what the program holds, whatever the
// allocator keeps for later).
double heapBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

// Milliseconds since this process started.
double msSinceProcessStart()
{
    unsigned long long start = 0;
    if (std::FILE* f = std::fopen("/proc/self/stat", "r")) {
        char buf[1024] = {};
        const std::size_t got = std::fread(buf, 1, sizeof buf - 1, f);
        std::fclose(f);
        buf[got] = 0;
        // Field 22, counted after the command name's closing parenthesis (field 2).
        const char* p = std::strrchr(buf, ')');
        for (int field = 2; p && field < 22; ++field)
            p = std::strchr(p + 1, ' ');
        if (p)
            start = std::strtoull(p + 1, nullptr, 10);
    }
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
    return nowMs - double(start) * 1000 / double(sysconf(_SC_CLK_TCK));
}

// The start-up figure: the component, then the mailbox window with its panes, until its list shows
// the Inbox sorted with row 0 selected.
int startUp(std::size_t n)
{
    const double started = msSinceProcessStart();
    QElapsedTimer t;
    t.start();
    if (MailDocComponent::InitializeDocComponent() != 1)
        return 1;
    const double component = ms(t);
    MailDocComponent::LoadDocTemplate();
    if (MailDocComponent::ProcessCommandID(602) != 1)
        return 1;
    const double window = ms(t);
    auto* frame = qobject_cast<CMailboxFrame*>(
        CBaseMultiDocTemplate::GetDocTemplate(600)->GetDocuments().front()->GetFirstFrame());
    auto* list = frame ? qobject_cast<CMessageListView*>(frame->GetUpperRightPane()) : nullptr;
    if (!list)
        return 1;
    const FolderID inbox = GetMailFolderTree()->GetInboxFolderID();
    while (list->GetFolderID() != inbox || list->GetListCtrl()->GetItemCount() != static_cast<int>(n) ||
           list->GetListCtrl()->FirstSelectedRow() != 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    list->GetListCtrl()->viewport()->repaint();
    std::printf(
        "start-up to the shown Inbox of %zu messages, row 0 selected and drawn: %.0f ms from the process's "
        "start (target < 1000 ms at 100k; before main %.0f ms, the component and its store %.0f ms, the "
        "mailbox "
        "window %.0f ms, the rows %.0f ms)\n",
        n, msSinceProcessStart(), started, component, window - component, ms(t) - window);
    MailDocComponent::ShutdownDocComponent();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const std::size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    const bool startup = argc > 2 && std::strcmp(argv[2], "--startup") == 0;
    const QByteArray dir = qEnvironmentVariableIsSet("MB_BENCH_DIR")
                               ? qgetenv("MB_BENCH_DIR")
                               : QByteArray("/tmp/mb-bench-messagelist");
    QDir().mkpath(QString::fromLocal8Bit(dir + "/runtime"));
    QFile::setPermissions(QString::fromLocal8Bit(dir + "/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", dir);
    qputenv("XDG_CONFIG_HOME", dir + "/config");
    qputenv("XDG_DATA_HOME", dir + "/data");
    qputenv("XDG_CACHE_HOME", dir + "/cache");
    qputenv("XDG_RUNTIME_DIR", dir + "/runtime");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VANTORIC_NO_TIPS", "1");
    // The preview's web engine refuses to start as root with its sandbox (CI, this machine).
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    TestHost host;

    CMail mail;
    mail.Load(kProfile);
    mail.SetCheckDefaultMailClient(false);
    mail.SetName("me@example.org");
    // The bench's profile has no account: the first start's offer to set one up would wait.
    mail.SetOfferAccountSetup(false);
    mail.Save(kProfile);
    CProfileReg::SetDefaultProfileName(QLatin1String(kProfile));
    if (startup)
        return startUp(n);
    if (MailDocComponent::InitializeDocComponent() != 1) {
        std::fprintf(stderr, "the component did not start\n");
        return 1;
    }
    CMailFolderTree* tree = GetMailFolderTree();
    const FolderID folder = tree->GetInboxFolderID();
    std::uint32_t total = 0, unread = 0;
    (void)tree->GetMessageCounts(folder, total, unread);
    if (total != n) {
        if (total > n) {
            std::fprintf(stderr, "the folder holds %u messages; use another MB_BENCH_DIR\n", total);
            return 1;
        }
        MailDocComponent::ShutdownDocComponent();
        QElapsedTimer t;
        t.start();
        CBatchImport batch;
        std::string error;
        if (!batch.Open(SuitePaths::ProfileDataDir(kProfile), folder, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        // The same messages as an mbox for the peers, when asked for (MB_BENCH_MBOX).
        std::FILE* mbox = nullptr;
        if (qEnvironmentVariableIsSet("MB_BENCH_MBOX"))
            mbox = std::fopen(qgetenv("MB_BENCH_MBOX").constData(), total ? "a" : "w");
        std::mt19937 rng(7);
        for (std::size_t i = total; i < n; ++i) {
            const std::string raw = message(i, n);
            batch.Add(raw, 1600000000 + static_cast<MailDate>(rng() % 100000000), i % 3 == 0,
                      std::to_string(i));
            if (mbox)
                std::fprintf(mbox, "From sender@example.org Mon Jan  1 10:00:00 2024\n%s\n", raw.c_str());
        }
        if (mbox && std::fclose(mbox) != 0)
            return 1;
        if (batch.Finish().failed)
            return 1;
        std::printf("filled the folder with %zu messages in %.1f s\n", n - total, ms(t) / 1000);
        if (MailDocComponent::InitializeDocComponent() != 1)
            return 1;
    }

    FrameStandIn frame;
    CMessageListView view;
    view.SetNotifyWnd(&frame);
    view.resize(900, 700);
    view.show();
    QCoreApplication::processEvents();
    CMessageListCtrl* list = view.GetListCtrl();

    std::printf("folder of %zu messages\n", n);
    const double before0 = residentBytes(), heap0 = heapBytes();
    for (int run = 0; run < 3; ++run) {
        const int before = frame.loaded;
        QElapsedTimer t;
        t.start();
        view.ShowFolder(folder);
        while (frame.loaded == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double loadMs = ms(t);
        list->viewport()->repaint();
        std::printf(
            "ShowFolder to sorted rows, row 0 selected: %.0f ms (drawn: %.0f ms; target < 1000 ms at 1M), "
            "%d rows, selected %d\n",
            loadMs, ms(t), list->GetItemCount(), list->FirstSelectedRow());
        if (run == 0) {
            const double per = double(std::max<std::size_t>(n, 1));
            std::printf(
                "memory held for the shown folder: %.0f bytes per message (target < 200) as the process's "
                "resident growth; %.0f as malloc's bytes in use; the rows alone %.0f\n",
                (residentBytes() - before0) / per, (heapBytes() - heap0) / per,
                double(list->GetModel()->ResidentBytes()) / per);
        }
    }
    // Ends as the list starts, by date descending: the start-up run after this one shows that.
    for (int column : {0, 1, 2, 2, 1, 0, 2, 2}) {
        QElapsedTimer t;
        t.start();
        list->OnColumnClick(column);
        const double sortMs = ms(t);
        list->viewport()->repaint();
        std::printf(
            "sort by column %d %s: %.0f ms (drawn: %.0f ms; target < 100 ms at 100k, < 300 ms at 1M)\n",
            column, list->IsSortDescending() ? "descending" : "ascending", sortMs, ms(t));
    }
    {
        QScrollBar* bar = list->verticalScrollBar();
        QElapsedTimer t;
        t.start();
        const int frames = 200;
        for (int i = 0; i < frames; ++i) {
            bar->setValue(bar->value() + bar->pageStep());
            list->viewport()->repaint();
        }
        std::printf("scrolling: %d pages drawn, %.2f ms each (target < 16.7 ms, 60 frames/s)\n", frames,
                    ms(t) / frames);
    }
    for (int run = 0; run < 2; ++run) {
        list->SelectOnly(0);
        DialogScript::Push(QStringLiteral("FindMessageDlg"), IDOK,
                           {{QStringLiteral("text"), QLatin1String(kWord)}});
        MessageBoxScript::Push(IDYES); // should the walk reach the end before the match
        QElapsedTimer t;
        t.start();
        list->Find();
        const double returned = ms(t);
        // The search runs on a worker: the longest the event loop went without turning meanwhile
        // is what a user would feel.
        double worstGap = 0;
        QElapsedTimer gap;
        gap.start();
        while (list->IsSearching()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            worstGap = std::max(worstGap, ms(gap));
            gap.restart();
        }
        std::printf(
            "Find returned to the event loop in %.1f ms; longest event-loop gap while searching %.1f ms "
            "(target < 100 ms)\n",
            returned, worstGap);
        const int row = list->FirstSelectedRow();
        const bool right = row >= 0 && list->GetMessageInfo(row)->GetMessageID() ==
                                           GetMessageMgr()->GetMessageIDs(folder).back();
        std::printf(
            "Find \"%s\" (only in the last message's body)%s: %.0f ms to the selected match (target: the "
            "window never waits), found row %d (%s)\n",
            kWord, run ? "" : ", first search of this folder", ms(t), row, right ? "right" : "WRONG");
        MessageBoxScript::Clear();
    }
    {
        list->SelectOnly(0);
        QElapsedTimer t;
        t.start();
        const auto ids = GetMessageMgr()->FindMessagesInFolder(folder, "report 42");
        std::printf("engine search alone (\"report 42\", %zu matches): %.0f ms\n", ids.size(), ms(t));
    }
    MailDocComponent::ShutdownDocComponent();
    return 0;
}
