// Shows the three-pane frame in a host window offscreen, with a folder tree, a message list and a
// preview, and saves a picture of it: a look at the layout without a running mail engine.
// Usage: split_screenshot [output.png]   (default split.png in the current folder)

#include "TestHost.h"
#include "maildoc/mailbox/CFocusedSplitterWnd.h"
#include "maildoc/mailbox/CMDI3WaySplitWnd.h"
#include "suite/CBaseDocument.h"

#include <QApplication>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QTextBrowser>
#include <QTreeWidget>

namespace {
// Fits the factory signature the frame expects, a document and a parent widget. The document stays
// unnamed because the tree is filled with fixed text.
QWidget* MakeFolders(CBaseDocument*, QWidget* parent)
{
    auto* tree = new QTreeWidget(parent);
    tree->setHeaderHidden(true);
    auto* root = new QTreeWidgetItem(tree, {QStringLiteral("Mail folders")});
    for (const char* name : {"Inbox (2)", "Outbox", "Sent", "Drafts", "Junk", "Trash", "Projects", "Family"})
        new QTreeWidgetItem(root, {QString::fromLatin1(name)});
    // This has to follow the loop, since expandAll opens only the items that exist when it is
    // called.
    tree->expandAll();
    tree->setCurrentItem(root->child(0));
    return tree;
}

QWidget* MakeList(CBaseDocument*, QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("From"), QStringLiteral("Subject"), QStringLiteral("Received")});
    const char* rows[][3] = {{"Mara Quell", "Minutes of Tuesday's meeting", "12/21/2026 09:14"},
                             {"Tobias Renn", "Re: compiler schedule", "12/21/2026 11:02"},
                             {"Ines Varga", "Lunch on Friday?", "12/22/2026 08:30"},
                             {"Oskar Lind", "Notes on structured programs", "12/22/2026 10:45"}};
    for (const auto& r : rows)
        new QTreeWidgetItem(
            list, {QString::fromLatin1(r[0]), QString::fromLatin1(r[1]), QString::fromLatin1(r[2])});
    list->header()->resizeSection(0, 150);
    list->header()->resizeSection(1, 300);
    // Row 2 is the Ines Varga message, the one MakePreview shows, so list and preview agree in the
    // picture.
    list->setCurrentItem(list->topLevelItem(2));
    return list;
}

QWidget* MakePreview(CBaseDocument*, QWidget* parent)
{
    auto* view = new QTextBrowser(parent);
    view->setHtml(QStringLiteral("<p><b>From:</b> Ines Varga<br><b>To:</b> you@example.org<br>"
                                 "<b>Subject:</b> Lunch on Friday?</p><hr>"
                                 "<p>Hello,</p><p>shall we meet at noon on Friday? The usual place.</p>"
                                 "<p>Ines</p>"));
    return view;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("split.png");
    TestHost host;
    host.MainWnd()->resize(1100, 760);
    host.MainWnd()->setWindowTitle(QStringLiteral("Mail"));
    host.MainWnd()->show();

    auto* frame = new CMDI3WaySplitWnd(nullptr, MakeFolders, MakeList, MakePreview);
    frame->setWindowTitle(QStringLiteral("MailBox - Inbox"));
    // The size must be set before CreatePanes, which is called without a size and so works from
    // the frame's own client area: with nothing stored the left pane gets a fifth of its width and
    // the upper one half its height.
    frame->resize(1000, 660);
    // The panes must exist before the frame is shown, and the short circuit skips showing when
    // their creation fails.
    if (!frame->CreatePanes() || !frame->ShowInHost(true))
        return 1;
    // The sub-window is there only once ShowInHost has succeeded.
    frame->GetMdiSubWindow()->setGeometry(10, 10, 1060, 700);
    // No event loop runs here, so layout and paint events are pumped by hand. Handling one event
    // can post others, hence several rounds.
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    // The picture format follows from the suffix of the output name. A failed save gives exit code
    // 1, though the sizes are still printed.
    const bool saved = host.MainWnd()->grab().save(out);
    qInfo("left %d, upper %d, window minimum %dx%d -> %s", frame->GetLeftPaneWidth(),
          frame->GetUpperPaneHeight(), frame->GetMinimumWindowSize().width(),
          frame->GetMinimumWindowSize().height(), qPrintable(out));
    return saved ? 0 : 1;
}
