#pragma once
// The mailbox window's message list pane: owns the CMessageListCtrl (control 7030, filling the
// pane), counts the selected messages by state, tells its notify window (the mailbox frame) about
// selection and loading (MessageListMessages.h), shows the list's context menu, and carries out
// every operation on the selected messages. Operations on many messages at once go to the
// operation handler (the frame) as one id list, after every question has been answered; the list
// then changes only through the engine's notifications.
//
// Thread: UI thread only.

#include "maildoc/display/CMessagePrinter.h"
#include "maildoc/folders/CSelectFolderClient.h"
#include "maildoc/messagelist/CMessageListCtrl.h"
#include "maileng/Types.h"
#include "suite/CBaseDocument.h"
#include "suite/CBaseView.h"

#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CMessageMgr;
class CMessageInfo;
class CMessageListViewOperationHandler;
class CMessageListViewServices;
class CNoAccountNotice;
class QMenu;

class CMessageListView : public CBaseView, public CSelectFolderClient, public CMessageListStateListener
{
    Q_OBJECT
public:
    explicit CMessageListView(CBaseDocument* doc = nullptr, QWidget* parent = nullptr);
    ~CMessageListView() override;

    // Set up by the mailbox frame.
    void SetNotifyWnd(QObject* wnd) { m_notify = wnd; }
    void SetOperationHandler(CMessageListViewOperationHandler* handler) { m_handler = handler; }
    // Not owned; null goes back to the default (the frame manager and the component's dialogs).
    void SetServices(CMessageListViewServices* services);

    CMessageListCtrl* GetListCtrl() const { return m_list; }
    // "No mail account yet." over the empty list of a profile without an account.
    CNoAccountNotice* GetNoAccountNotice() const { return m_noAccount; }
    // After the profile's settings changed: the notice shows or goes with the accounts.
    void RefreshAccountNotice();
    // Prints the selected messages, as a read window's printer prints its message.
    CMessagePrinter& GetPrinter() { return m_printer; }

    // ---- queries ----
    FolderID GetFolderID() const { return m_folder; }
    int GetSelectedCount() const;
    // Selected rows by message state: 0 ordinary, 1 draft, 2 waiting in the Outbox, 3 locked.
    int GetSelectedCountInState(std::uint32_t state) const;
    int GetNormalSelectedCount() const { return GetSelectedCountInState(MS_ORDINARY); }
    int GetDraftSelectedCount() const { return GetSelectedCountInState(MS_DRAFT); }
    int GetOutboxSelectedCount() const { return GetSelectedCountInState(MS_WAITING); }
    int GetLockedSelectedCount() const { return GetSelectedCountInState(MS_LOCKED); }
    const CMessageInfo* GetMessageInfo(int row) const { return m_list->GetMessageInfo(row); }
    // The selected rows in ascending order (each with GetMessageInfo(row)).
    std::vector<int> GetSelectedRows() const { return m_list->SelectedRows(); }
    bool HasSearchText() const { return m_list->HasSearchText(); }

    // ---- operations ----
    void ShowFolder(FolderID folder);
    void OpenSelected();
    void ReplyToSelected(bool all);
    void ForwardSelected();
    void PrintSelected();
    void JunkSelected();
    void DeleteSelected();
    void MoveSelected();
    void CopySelected();
    void MarkSelected(bool unread);
    void ViewSourceOfSelected();
    void Find() { m_list->Find(); }
    void FindNext() { m_list->FindNext(); }
    void SelectAll() { m_list->SelectAll(); }
    void SelectNone() { m_list->SelectNone(); }
    // A row past the end (the rows after a deletion can be fewer than the row remembered) selects
    // the last row.
    void SelectOnly(int row);
    void SetListFocus();

    // The context menu for the current selection (commands come back through OnCommand), null when
    // no operation handler is set.
    std::unique_ptr<QMenu> CreateContextMenu();
    void OnCommand(std::uint32_t id);

    // ---- interfaces ----
    bool CanSelectFolder(FolderID folderId) override;
    void OnMessageStateChanged(int row, std::uint32_t oldState, std::uint32_t newState) override;
    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;

    // Ctrl+Alt+F12: imports message files into the shown folder (a developer's aid).
    void RunImportHook();

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    // One draft per selected message (asking first when several are selected), each original
    // marked read and its draft opened.
    using TCreateDraft =
        std::function<bool(CMessageMgr&, FolderID, MessageID, FolderID drafts, MessageID& newId)>;
    void DraftsFromSelection(std::uint32_t askManyTextId, bool forward, const TCreateDraft& create);

    enum class EOpenCheck
    {
        Proceed,
        Skip,
        Cancel
    };
    enum class EFolderMode
    {
        None,
        Move,
        Copy
    };
    // Is the message free to junk, delete or move? Asks when a message window shows it.
    EOpenCheck CheckAlreadyOpen(const CMessageInfo& info, std::uint32_t textId);
    // Ids of the selected rows that pass the already-open check; false when the user cancelled.
    bool CollectUnopened(const std::vector<int>& rows, std::uint32_t textId, std::vector<MessageID>& ids);
    void Notify(std::uint32_t msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void CountRows(const QItemSelection& sel, int delta);
    void ImportFile(const QString& path, bool applyFilters);
    CMessageListViewServices& Services() const;

    // Before the list: its page files outlive every print the list started.
    CMessagePrinter m_printer;
    CMessageListCtrl* m_list;
    CNoAccountNotice* m_noAccount;
    QPointer<QObject> m_notify;
    CMessageListViewOperationHandler* m_handler = nullptr;
    CMessageListViewServices* m_services = nullptr;
    FolderID m_folder = INVALID_FOLDER_ID;
    std::array<int, 4> m_counts{};
    EFolderMode m_folderMode = EFolderMode::None;
};
