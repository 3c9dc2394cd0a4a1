/*
 * Supplies the tree, list and preview panes of a mailbox frame as bare widgets whose action
 * methods write a line to a TPaneLog shared by all three. StandInFactories() makes the factories;
 * each one, when called, creates its pane under the given parent, notes it in TStandIns and
 * returns it as an interface. A test then acts on the frame and compares what Take() returns with
 * the calls it expects. The log and the TStandIns are held by plain pointers, so they must outlive
 * the panes and the factories.
 */
#pragma once
// Panes for the mailbox frame that only write down what the frame asks of them, in one shared log,
// so a test reads the frame's conversation with its panes in order.

#include "mailbox/MailboxPanes.h"

#include "maileng/CMessageInfo.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

struct TPaneLog
{
    QStringList calls;
    // Kept apart from calls, so expected logs need no path in them. Take() leaves it as it is.
    QString lastFile;
    // Takes what was written so far.
    QStringList Take()
    {
        // Copied before the clearing, so a test can check step by step: a second Take() right
        // after the first returns an empty list.
        QStringList c = calls;
        calls.clear();
        return c;
    }
};

class StandInTree : public QWidget, public IMailboxTreePane
{
public:
    StandInTree(TPaneLog* log, QWidget* parent) : QWidget(parent), m_log(log) {}
    QWidget* GetWidget() override { return this; }
    void Initialize(CMailboxFrame* frame) override
    {
        m_frame = frame;
        m_log->calls << QStringLiteral("tree.Initialize");
    }
    // Not logged, so it makes no difference to a test how often the frame asks.
    FolderID GetSelectedFolderID() const override { return selected; }
    // Set by the test to play the user's choice in the tree; no folder until then.
    FolderID selected = INVALID_FOLDER_ID;
    CMailboxFrame* m_frame = nullptr;

private:
    TPaneLog* m_log;
};

class StandInList : public QWidget, public IMailboxListPane
{
public:
    StandInList(TPaneLog* log, QWidget* parent) : QWidget(parent), m_log(log) {}
    QWidget* GetWidget() override { return this; }
    void Initialize(CMailboxFrame*) override { m_log->calls << QStringLiteral("list.Initialize"); }
    void ShowFolder(FolderID folder) override
    {
        // Remembered so that GetFolderID() answers with the folder last shown, as a test would
        // expect of a list. Folder 7 is logged as "list.ShowFolder 7".
        shown = folder;
        m_log->calls << QStringLiteral("list.ShowFolder %1").arg(folder);
    }
    FolderID GetFolderID() const override { return shown; }
    // Fixed at 0, so to the frame nothing is ever selected here.
    std::uint32_t GetSelectedCount() const override { return 0; }
    void OpenSelected() override { m_log->calls << QStringLiteral("list.OpenSelected"); }
    void SelectOnly(int row) override { m_log->calls << QStringLiteral("list.SelectOnly %1").arg(row); }
    void Refresh() override { m_log->calls << QStringLiteral("list.Refresh"); }
    FolderID shown = INVALID_FOLDER_ID;

private:
    TPaneLog* m_log;
};

// Its log lines carry no prefix, so "Refresh" is the preview's and "list.Refresh" the list's.
class StandInPreview : public QWidget, public IMailboxPreviewPane
{
public:
    StandInPreview(TPaneLog* log, QWidget* parent) : QWidget(parent), m_log(log) {}
    QWidget* GetWidget() override { return this; }
    void SetHeader(const CMessageInfo* info) override
    {
        // Reads the subject at once, so the info must not be null; the log keeps the text and not
        // the pointer.
        m_log->calls << QStringLiteral("SetHeader %1").arg(QString::fromUtf8(info->GetSubject()));
    }
    void ClearHeader() override { m_log->calls << QStringLiteral("ClearHeader"); }
    void UseHTMLDisplay() override { m_log->calls << QStringLiteral("UseHTMLDisplay"); }
    void UsePlainDisplay() override { m_log->calls << QStringLiteral("UsePlainDisplay"); }
    void ShowFile(const QString& path) override
    {
        m_log->lastFile = path;
        m_log->calls << QStringLiteral("ShowFile");
    }
    void ShowLockedNotice() override { m_log->calls << QStringLiteral("ShowLockedNotice"); }
    void ShowEmpty() override { m_log->calls << QStringLiteral("ShowEmpty"); }
    void Refresh() override { m_log->calls << QStringLiteral("Refresh"); }

private:
    TPaneLog* m_log;
};

// These become null when the panes are deleted with their parent, so a test can tell that they are
// gone.
struct TStandIns
{
    QPointer<StandInTree> tree;
    QPointer<StandInList> list;
    QPointer<StandInPreview> preview;
};

// Factories that make the stand-ins and remember the last ones made; failPane names a pane whose
// factory fails ("tree", "list" or "preview").
inline TMailboxPaneFactories StandInFactories(TPaneLog* log, TStandIns* made, const QString& failPane = {})
{
    TMailboxPaneFactories f;
    // Captures by value: the factories keep their own copy of failPane and of the two pointers,
    // and can be called after this function has returned.
    f.tree = [=](CBaseDocument*, QWidget* parent) -> IMailboxTreePane* {
        // Returns before anything is created, so nothing is logged and an earlier pane noted in
        // made stays there.
        if (failPane == QLatin1String("tree"))
            return nullptr;
        // The parent widget owns the pane; made only watches it.
        made->tree = new StandInTree(log, parent);
        return made->tree;
    };
    f.list = [=](CBaseDocument*, QWidget* parent) -> IMailboxListPane* {
        if (failPane == QLatin1String("list"))
            return nullptr;
        made->list = new StandInList(log, parent);
        return made->list;
    };
    f.preview = [=](CBaseDocument*, QWidget* parent) -> IMailboxPreviewPane* {
        if (failPane == QLatin1String("preview"))
            return nullptr;
        made->preview = new StandInPreview(log, parent);
        return made->preview;
    };
    return f;
}
