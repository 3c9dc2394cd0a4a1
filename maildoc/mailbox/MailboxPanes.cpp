/*
 * Puts the three concrete pane views behind the frame's pane interfaces and holds the factories
 * that build them. Each default factory creates a view under the given parent and returns an
 * adapter that forwards calls to it. The factory set is one static shared by all callers; it
 * starts as the defaults and can be replaced or restored. A replacement affects only panes created
 * afterwards.
 */
#include "maildoc/mailbox/MailboxPanes.h"

#include "maildoc/display/CPreviewPane.h"
#include "maildoc/folders/CMailFolderTreeView.h"
#include "maildoc/mailbox/CMailboxFrame.h"
#include "maildoc/messagelist/CMessageListView.h"

namespace {
// Each adapter belongs to its view (a child object), so it goes exactly when the view goes.
class CTreePaneAdapter : public QObject, public IMailboxTreePane
{
public:
    explicit CTreePaneAdapter(CMailFolderTreeView* view) : QObject(view), m_view(view) {}
    QWidget* GetWidget() override { return m_view; }
    void Initialize(CMailboxFrame* frame) override
    {
        // The frame is set as receiver before the tree is initialised, so a notification sent
        // during initialising already has its target.
        m_view->SetNotifyWnd(frame);
        m_view->InitializeTree(false, INVALID_FOLDER_ID, frame);
    }
    FolderID GetSelectedFolderID() const override { return m_view->GetSelectedFolderID(); }

private:
    CMailFolderTreeView* m_view;
};

class CListPaneAdapter : public QObject, public IMailboxListPane
{
public:
    explicit CListPaneAdapter(CMessageListView* view) : QObject(view), m_view(view) {}
    QWidget* GetWidget() override { return m_view; }
    void Initialize(CMailboxFrame* frame) override
    {
        m_view->SetNotifyWnd(frame);
        m_view->SetOperationHandler(frame);
    }
    void ShowFolder(FolderID folder) override { m_view->ShowFolder(folder); }
    FolderID GetFolderID() const override { return m_view->GetFolderID(); }
    std::uint32_t GetSelectedCount() const override
    {
        // A negative count is raised to 0 before the cast; otherwise -1 would become 4294967295
        // selected messages.
        return static_cast<std::uint32_t>(std::max(0, m_view->GetSelectedCount()));
    }
    void OpenSelected() override { m_view->OpenSelected(); }
    void SelectOnly(int row) override { m_view->SelectOnly(row); }
    void Refresh() override { m_view->RefreshAccountNotice(); }

private:
    CMessageListView* m_view;
};

class CPreviewPaneAdapter : public QObject, public IMailboxPreviewPane
{
public:
    explicit CPreviewPaneAdapter(CPreviewPane* pane) : QObject(pane), m_pane(pane) {}
    QWidget* GetWidget() override { return m_pane; }
    void SetHeader(const CMessageInfo* info) override { m_pane->SetHeader(info); }
    void ClearHeader() override { m_pane->ClearHeader(); }
    void UseHTMLDisplay() override { m_pane->UseHTMLDisplay(); }
    void UsePlainDisplay() override { m_pane->UsePlainDisplay(); }
    void ShowFile(const QString& path) override { m_pane->ShowFile(path); }
    void ShowLockedNotice() override { m_pane->ShowLockedNotice(); }
    void ShowEmpty() override { m_pane->ShowEmpty(); }
    void Refresh() override { m_pane->Refresh(); }

private:
    CPreviewPane* m_pane;
};

TMailboxPaneFactories& current()
{
    // Built on the first call rather than at program start, so it doesn't depend on the order in
    // which files initialise their statics.
    static TMailboxPaneFactories f = MailboxPanes::Defaults();
    return f;
}
} // namespace

TMailboxPaneFactories MailboxPanes::Defaults()
{
    TMailboxPaneFactories f;
    f.tree = [](CBaseDocument* doc, QWidget* parent) -> IMailboxTreePane* {
        // The view must exist first, since the adapter takes it as its QObject parent. The caller
        // therefore holds a pointer that is good only while the view lives.
        return new CTreePaneAdapter(new CMailFolderTreeView(doc, parent));
    };
    f.list = [](CBaseDocument* doc, QWidget* parent) -> IMailboxListPane* {
        return new CListPaneAdapter(new CMessageListView(doc, parent));
    };
    f.preview = [](CBaseDocument* doc, QWidget* parent) -> IMailboxPreviewPane* {
        return new CPreviewPaneAdapter(new CPreviewPane(doc, parent));
    };
    return f;
}

// Returns a reference to the live set, not a snapshot: a reference kept across SetCurrent or
// ResetCurrent shows the new factories.
const TMailboxPaneFactories& MailboxPanes::Current()
{
    return current();
}
void MailboxPanes::SetCurrent(const TMailboxPaneFactories& factories)
{
    current() = factories;
}
void MailboxPanes::ResetCurrent()
{
    current() = Defaults();
}
