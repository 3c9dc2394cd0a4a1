#pragma once
// The frame of a write window: header at the top, attachment strip at the bottom, the body view in
// between, the toolbar and the Message menu. It holds what the user is writing until it is stored:
// in the Drafts folder by Save, every two minutes and when the window closes with Yes; in the
// Outbox by Send, after its checks. A store that fails loses nothing: the window stays open with
// its content and says so. User-interface thread.

#include "maildoc/frames/CMailMessageFrame.h"
#include "maildoc/frames/CMessageFrameMenus.h"
#include "maildoc/frames/CToolBarOptions.h"
#include "maileng/CEngineWnd.h"
#include "maileng/Types.h"

#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class CAttachmentInfo;
class CCmdUI;
class CMailBodyRichEditCtrl;
class CMailWriteDoc;
class CMailWriteView;
class CMessageInfo;
class QMenu;
class QTimer;

class CMailWriteFrame : public CMailMessageFrame, public CEngineWnd
{
    Q_OBJECT
public:
    static constexpr std::uint32_t ID_MESSAGE_SEND = 6581;
    static constexpr std::uint32_t ID_CHECK_SPELLING = 6567;
    static constexpr std::uint32_t ID_TOGGLE_ADDRESSES = 6520;
    static constexpr std::uint32_t ID_ATTACH_FILE = 6605;
    static constexpr std::uint32_t ID_FILE_SAVE = 57603;
    static constexpr int kMessageMenuId = 6021;

    explicit CMailWriteFrame(CMailWriteDoc* doc, QWidget* parent = nullptr);
    ~CMailWriteFrame() override;

    // The document template's frame factory: a built frame, or null.
    static CMailMessageFrame* Make(CBaseDocument* doc);
    // The autosave interval of windows opened from now on; 0 restores the two minutes.
    static void SetAutosaveIntervalForTesting(int ms);

    CMailWriteDoc* GetWriteDoc() const;
    CMailWriteView* GetWriteView() const;
    CMailBodyRichEditCtrl* GetBody() const;
    QMenu* GetMessageMenu() const { return m_menus.Menu(); }
    CToolBarOptions& ToolBarOptions() { return m_toolBarOptions; }
    QTimer* AutosaveTimer() const { return m_autosave; }

    bool OnCommand(std::uint32_t id) override;
    void OnUpdateCmdUI(CCmdUI& ui) override;
    bool IsCommandEnabled(std::uint32_t id) const;
    bool IsCommandChecked(std::uint32_t id) const;

    // ---- The message ----
    // Header and attachments from the stored message (attachments arrive from the engine later).
    void LoadMessage(FolderID folder, MessageID message);
    bool IsEnumeratingAttachments() const { return m_enumerating; }
    // The record for the engine from the header; with resolve the names are resolved against the
    // address book (false: the user cancelled). attachments point into the strip.
    bool BuildMessageInfo(bool resolve, std::unique_ptr<CMessageInfo>& record,
                          std::vector<CAttachmentInfo*>& attachments);
    // Stores the window's content in the Drafts folder (explicit: the user's Save). False when
    // the engine refused it; the window's pair and content are unchanged then.
    bool SaveToDrafts(bool isExplicit);
    bool IsMessageEmpty() const;
    // The close question; Yes stores. A Yes whose store fails answers Cancel (after saying so).
    // Discarding (No) is carried out only when the window closes.
    int AskToSave();
    // The close rules; true once the window may go (its clean-up is then done).
    bool CanCloseWindow();
    // Exit and profile change, in two steps: AskToLeave asks the close question and remembers the
    // answer, changing nothing the window needs (false: Cancel, or a Yes whose store failed);
    // LeaveAgreed carries the answer out as CanCloseWindow would; LeaveRefused forgets it, and the
    // window goes on as it was.
    bool AskToLeave();
    void LeaveAgreed();
    void LeaveRefused() { m_leaveAnswer = kNotAsked; }
    // The profile is changing: the window is made ready to go without a question. What it holds is
    // stored in the Drafts folder first, unless the user already answered.
    void CloseWithoutQuestions();
    bool CloseMessageWindow() override;
    void OnSend();
    void OnSaveAsText();
    void OnAutosave();
    bool IsCreatedForWindow() const { return m_created; }
    bool IsSent() const { return m_sent; }
    // The window has gone for the user (its close was accepted).
    using CMailMessageFrame::IsDestroyed;

    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;
    std::intptr_t OnEngineMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;
    QMenu* createPopupMenu() override;
    // Also joins the frame manager's list. (The focus the user left in the window comes back on
    // its next activation: the MDI sub-window keeps it.)
    bool ShowInHost(bool makeVisible) override;

protected:
    CMailHeader* CreateHeader() override;
    bool CreateToolBar() override;
    bool OnCreateClient() override;
    QWidget* CreateView(QWidget* parent) override;
    bool CanCloseFrame() override { return CanCloseWindow(); }
    void OnDestroy() override;

private:
    void CreateMenus();
    void PostClose();
    void ToggleAddresses();
    void AttachFile();
    void Print();
    void ShowStripIfNeeded();
    // Delivers the attachment copies the engine queued for us, so a store never runs while the
    // strip is still waiting for them.
    void FlushAttachmentEnumeration();
    // Stores the record under the pair, or anew in folder when there is none (or the stored
    // message is gone). False when the engine refused.
    bool StoreRecord(const CMessageInfo& record, const std::string& body,
                     const std::vector<CAttachmentInfo*>& attachments, FolderID newFolder);
    void FollowStoredMessage();
    void AddAttachmentCopy(std::unique_ptr<CAttachmentInfo> info);
    void DeleteTemporaryFiles();
    // Asks (unless sent or empty); false on Cancel. answer: the button, or 0 when nothing was asked.
    bool AskCloseQuestion(int& answer);
    // The rest of closing once the question was answered: a discarded or empty draft made for the
    // window goes, the window leaves the frame manager and its copies are deleted.
    void FinishClosing(int answer);
    bool CanEdit(std::uint32_t id) const override;
    void Edit(std::uint32_t id) override;

    bool m_created = false;
    bool m_sent = false;
    bool m_closingPrepared = false;
    static constexpr int kNotAsked = -1;
    int m_leaveAnswer = kNotAsked;
    bool m_enumerating = false;
    bool m_busy = false;
    QStringList m_tempFiles;
    QStringList m_tempFolders;
    QTimer* m_autosave = nullptr;
    CToolBarOptions m_toolBarOptions;
    CMessageFrameMenus m_menus;
};
