#pragma once
// The messages of one folder in the mailbox window: loaded from the engine, kept current by its
// notifications, sorted by the column clicked, drawn row by row, searched by Find and Find Next.
// A QTableView over CMessageListModel, so only the visible rows are drawn, with CVFlatHeaderCtrl
// as its header. Keys, loading and emptiness are reported to the parent window (the view) with the
// messages of MessageListMessages.h.
//
// Settings (section "MailDoc" of the signed-on profile): MessageListCtrl_SortField (0 first
// column, 1 Subject, 2 date column; larger values read as 2; default 2), _SortAscending (default
// 0) and _Col0Width.._Col2Width (default 3/10, 2/5, 3/10 of the client width less 16), written
// when the folder changes and when the list is destroyed.
//
// Thread: UI thread only.

#include "maildoc/dragdrop/MessageDrag.h"
#include "maildoc/messagelist/MessageSort.h"
#include "maileng/CEngineWnd.h"
#include "maileng/Types.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

class CAttachmentInfo;
class CMessageInfo;
class CMessageListDelegate;
class CMessageListModel;
class CVFlatHeaderCtrl;
class QTimer;

// Told of every state change of a row (the view keeps its selection counters with it).
class CMessageListStateListener
{
public:
    virtual ~CMessageListStateListener() = default;
    virtual void OnMessageStateChanged(int row, std::uint32_t oldState, std::uint32_t newState) = 0;
};

class CMessageListCtrl : public QTableView, public CEngineWnd
{
    Q_OBJECT
public:
    explicit CMessageListCtrl(QWidget* parent = nullptr);
    ~CMessageListCtrl() override;

    // Shows another folder (INVALID_FOLDER_ID or the root: no columns, no rows); its rows are read
    // when the event loop next turns, sorted, the first one selected.
    void SetFolder(FolderID folder);
    FolderID GetFolderID() const { return m_folder; }
    bool IsOutgoing() const;
    // The row's record (owned by the list, read from the store when not at hand: valid while a
    // few hundred other rows are asked for, until the row goes), nullptr for a row that does not
    // exist. What the list keeps of every row is had without a read:
    const CMessageInfo* GetMessageInfo(int row) const;
    // INVALID_MESSAGE_ID, 0, false for a row that does not exist.
    MessageID GetMessageIDAt(int row) const;
    std::uint32_t GetStateAt(int row) const;
    bool GetUnreadAt(int row) const;
    int GetItemCount() const;
    int FindRow(FolderID folder, MessageID message) const;

    void SelectAll();
    void SelectNone();
    // Only that row selected, focused and scrolled into view.
    void SelectOnly(int row);
    // Selected rows in ascending order; -1 from FirstSelectedRow when none.
    std::vector<int> SelectedRows() const;
    int FirstSelectedRow() const;
    int GetSelectedCount() const;

    // What a drag starting on the row carries: every selected message when the row is selected,
    // else the row alone, which then becomes the only selected row. False for no such row.
    bool PrepareDragRecord(int row, MessageDrag::TMessagesRecord& record);
    // The row to select once these rows have gone (deleted, moved away): the lowest of them, or the
    // one above it when that is the last row; -1 for no rows.
    int RowToSelectAfter(const std::vector<int>& rows) const;
    // A drag of the record's messages ended with this result (what QDrag::exec returned): after a
    // move, rowAfter is selected once the messages have left the list, as after a deletion. A
    // copy, a refused drop, another folder or the user's own click or key forgets it.
    void OnDragFinished(const MessageDrag::TMessagesRecord& record, int rowAfter, Qt::DropAction result);

    void SetStateChangeListener(CMessageListStateListener* listener) { m_listener = listener; }

    // Find and Find Next return at once: the search runs on a worker thread (it may have to read
    // messages the search index does not hold yet), shows its progress and a Cancel button in the
    // status bar of the window the list is in, and selects the match (or asks its questions) when
    // it ends. A new search, another folder or the list's end cancels one still running.
    void Find();
    void FindNext();
    bool HasSearchText() const { return !m_searchText.isEmpty(); }
    const QString& GetSearchText() const { return m_searchText; }
    bool IsSearching() const { return m_search != nullptr; }
    void CancelSearch();

    // A click on a column header: the same column flips the direction, another sorts ascending.
    void OnColumnClick(int column);
    MessageSort::EKey GetSortKey() const;
    bool IsSortDescending() const;
    // The column widths for a client this wide when nothing is stored.
    static int DefaultColumnWidth(int column, int clientWidth);

    CVFlatHeaderCtrl* GetHeader() const { return m_header; }
    CMessageListModel* GetModel() const { return m_model; }
    CMessageListDelegate* GetDelegate() const { return m_delegate; }

    // Where Ctrl+Alt+F11 saves the first selected message's attachments (a developer's aid that
    // no menu shows), and where the import hook reads from: unless set, AttachmentTest in the
    // user's runtime (else cache) folder, private (0700) and never a link; empty when it is not.
    void SetAttachmentHookDirectory(const QString& dir) { m_attachmentDir = dir; }
    QString AttachmentHookDirectory() const;

    std::intptr_t OnEngineMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void paintEvent(QPaintEvent* e) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void SendToParent(std::uint32_t msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    void LoadSortSettings();
    void SaveSortSettings() const;
    void SaveColumnWidths() const;
    void ApplySortArrow();
    void Resort();
    void LoadRows();
    void OnAdded(const TChangeRecord& r);
    void OnRemoved(const TChangeRecord& r);
    void OnStateChanged(const TChangeRecord& r, std::uint32_t state);
    void OnUnreadChanged(const TChangeRecord& r, bool unread);
    void OnAttachmentEnumerated(const CAttachmentInfo& a);
    void RunAttachmentHook();
    struct TSearchRun;
    // Searches the rows from `from` to the end (the first leg), or from the top up to `from`
    // (after "continue from the beginning?").
    void Search(int from, bool wrapped = false);
    void OnSearchDone(const std::shared_ptr<TSearchRun>& run, std::ptrdiff_t found);
    void ShowSearchProgress();
    void EndSearch();

    CMessageListModel* m_model;
    CMessageListDelegate* m_delegate;
    CVFlatHeaderCtrl* m_header;
    CMessageListStateListener* m_listener = nullptr;
    FolderID m_folder = INVALID_FOLDER_ID;
    bool m_registered = false;
    // Counts the folders shown: a read of rows queued for an earlier one does nothing.
    int m_loadTicket = 0;
    // The sort as stored: field 0 first column, 1 Subject, 2 date column; the key follows from the
    // folder class.
    int m_sortField = 2;
    bool m_ascending = false;
    QString m_searchText;
    std::shared_ptr<TSearchRun> m_search;
    std::thread m_searchThread;
    QPointer<QWidget> m_searchBar; // in the window's status bar while a search runs
    QTimer* m_searchTimer;
    QString m_attachmentDir;
    QPoint m_pressPos;
    int m_pressRow = -1;
    // Messages moved away by a drag whose rows are still to go, and the row to select then.
    struct TMovedAway
    {
        FolderID folder = INVALID_FOLDER_ID;
        std::set<MessageID> left;
        int rowAfter = -1;
    };
    std::optional<TMovedAway> m_movedAway;
    void SelectAfterMoveWhenGone();
};
