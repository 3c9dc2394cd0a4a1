#pragma once
// The mailbox window: the folder tree on the left, the message list at the top right and the
// preview pane under it. The frame owns the panes, follows their messages and the engine's
// notifications, keeps at most one message open in the engine for the preview, marks it read after
// the configured delay, and remembers its size and the pane sizes between sessions.
// Thread: UI thread only (the engine's notifications arrive there through the consumer window).

#include "maildoc/display/CTempFileCreator.h"
#include "maildoc/folders/CMailFolderTreeCtrlContextMenuHandler.h"
#include "maildoc/mailbox/CFocusedSplitterWnd.h"
#include "maildoc/mailbox/CMDI3WaySplitWnd.h"
#include "maildoc/mailbox/MailboxPanes.h"
#include "maildoc/messagelist/CMessageListViewOperationHandler.h"
#include "maileng/CEngineWnd.h"
#include "maileng/Types.h"
#include "suite/CBaseDocument.h"

#include <QPointer>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>

class CMessageInfo;
class QTimer;

class CMailboxStatusBar;
class CMailboxCommands;
class CMailboxToolBar;

class CMailboxFrame : public CMDI3WaySplitWnd,
                      public CEngineWnd,
                      public CTempFileCreator,
                      public CMessageListViewOperationHandler,
                      public CMailFolderTreeCtrlContextMenuHandler
{
    Q_OBJECT
public:
    // The frame's timers, by the ids they have always had.
    static constexpr int kMarkAsReadTimer = 667;
    static constexpr int kProgressTimer = 668;
    static constexpr int kCountTimer = 669;
    static constexpr int kProgressPeriodMs = 250;
    static constexpr int kCountPeriodMs = 250;

    // Pending connect actions (run when the host reports the connection).
    enum EConnectAction : std::uint32_t
    {
        kNoAction = 0,
        kCheckMail = 1,
        kSend = 2,
        kReceive = 3,
    };

    CMailboxFrame(CBaseDocument* doc, const TMailboxPaneFactories& panes, QWidget* parent = nullptr);
    ~CMailboxFrame() override;

    // The creation steps: picks the first place, makes the panes and sets them up, subscribes to
    // the communicator and starts the count timer. False when a pane cannot be made (the frame is
    // then of no use and is deleted by its maker).
    bool Create();

    // The first rectangle of the window in the MDI area, from the stored size: (5, 5), Width by
    // Height, its right and bottom edges kept 5 pixels (plus the margins of the tabbed mode) inside
    // the area. Empty when a size is not stored or there is no MDI area: the usual place is used.
    std::optional<QRect> GenerateDefaultWindowPos() const;
    static QRect ClampWindowRect(const QSize& stored, const QSize& area, bool tabbed);

    bool ShowInHost(bool makeVisible) override;

    // The close and exit road. PrepareToClose may ask about the Trash; false keeps the window open.
    bool PrepareToClose();
    // The two halves of PrepareToClose, for exit and profile change, where every window answers
    // before any acts: AskToClose asks and remembers (false: Cancel); ForgetCloseAnswer drops the
    // answer; PrepareToClose then carries a remembered answer out without asking again.
    bool AskToClose();
    void ForgetCloseAnswer() { m_closeAnswer.reset(); }
    // Prepares to close when the profile is changing: nothing is asked any more, the Trash is kept
    // unless the user already said to empty it.
    void CloseWithoutQuestions();
    // Marks the frame prepared and closes it.
    void ClosePrepared();

    IMailboxTreePane* GetFolderTreeView() const;
    IMailboxListPane* GetMessageListView() const;
    IMailboxPreviewPane* GetPreviewPane() const;

    // The configuration changed: the preview shows its body again.
    void LoadNewSettings();

    // Emptying the Trash for the folder tree (after its own question) and for PrepareToClose.
    void OnEmptyTrash() override;

    // The multi-message operations of the message list: handed to the engine, which reports their
    // end to this frame. The wait cursor is kept until then; the row, when given, is selected then.
    void JunkMessages(FolderID folder, const std::vector<MessageID>& ids, int rowAfter) override;
    void MarkMessages(FolderID folder, const std::vector<MessageID>& ids, bool unread) override;
    void DeleteMessages(FolderID folder, const std::vector<MessageID>& ids, int rowAfter) override;
    void MoveMessages(FolderID folder, const std::vector<MessageID>& ids, FolderID target,
                      int rowAfter) override;
    void CopyMessages(FolderID folder, const std::vector<MessageID>& ids, FolderID target) override;

    // State, for the frame's commands and status bar.
    FolderID GetPreviewedFolderID() const { return m_previewedFolder; }
    MessageID GetPreviewedMessageID() const { return m_previewedMessage; }
    bool IsMarkAsReadTimerRunning() const;
    bool IsProgressTimerRunning() const;
    bool IsCountTimerRunning() const;
    bool IsFindNextInserted() const;
    bool IsPreparedForClosing() const { return m_alreadyPrepared; }
    std::uint32_t GetMessageToSelectAfterOperation() const { return m_selectAfterOperation; }
    bool HasSeenFirstListLoad() const { return m_firstListLoadSeen; }
    std::uint32_t GetPendingConnectAction() const;
    CMailboxCommands* Commands() const { return m_commands; }
    CMailboxToolBar* MailboxToolBar() const { return m_mailboxToolBar; }

    // The window's commands (menu 6023, its toolbar, the host's routed entries) and their states.
    bool OnCommand(std::uint32_t id) override;
    void OnUpdateCmdUI(CCmdUI& ui) override;

    CMailboxStatusBar* GetMailboxStatusBar() const { return m_statusBar; }
    // The status bar's refreshes: the counts of the folder the list shows, and the communication
    // line (which also starts and stops the progress timer). Nothing before the bar exists.
    void RefreshCounts();
    void RefreshCommunicationLine();

    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;
    std::intptr_t OnEngineMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;

protected:
    bool CanCloseFrame() override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class CMailboxDoc;

    void InitializePanes();
    void PreviewMessage(const CMessageInfo* info);
    // Stops the mark-as-read timer and closes the previewed message in the engine.
    void ClosePreviewedMessage();
    void StartMarkAsReadTimer();
    void OnMarkAsReadTimer();
    void OnProgressTimer();
    void OnMessagesLoaded();
    void OnOperationDone();
    // The window's end: timers stopped, tips ended, sizes written unless minimized. Runs once, when
    // the close is accepted, or at the latest when the frame is destroyed.
    void OnDestroy();
    void WriteSizes() const;
    void BeginWait();
    void EndWait();

    TMailboxPaneFactories m_factories;
    QPointer<QWidget> m_treeWidget, m_listWidget, m_previewWidget;
    IMailboxTreePane* m_tree = nullptr;
    IMailboxListPane* m_list = nullptr;
    IMailboxPreviewPane* m_preview = nullptr;
    std::optional<QRect> m_firstRect;

    // The fields of the mailbox window, in their customary order. The three "timer running" flags
    // are the timers' own active state; the status bar keeps the counts it wrote last.
    FolderID m_previewedFolder = INVALID_FOLDER_ID;
    MessageID m_previewedMessage = INVALID_MESSAGE_ID;
    bool m_alreadyPrepared = false;
    // The answer to the Trash question (true: empty it) between asking and closing.
    std::optional<bool> m_closeAnswer;
    std::uint32_t m_selectAfterOperation = 0xFFFFFFFFu;
    bool m_firstListLoadSeen = false;

    CMailboxStatusBar* m_statusBar = nullptr;
    CMailboxToolBar* m_mailboxToolBar = nullptr; // children of the frame
    CMailboxCommands* m_commands = nullptr;
    QTimer* m_markAsReadTimer;
    QTimer* m_progressTimer;
    QTimer* m_countTimer;
    bool m_registeredWithCommunicator = false;
    bool m_created = false;
    bool m_destroyed = false;
    // Wait cursors shown for operations whose completion has not arrived; given back at the end.
    int m_waitCursors = 0;
};
