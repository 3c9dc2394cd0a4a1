#pragma once
// The document of a write window: the stored message the window edits, as a (folder, message)
// pair that follows the message each time it is stored anew, whether it was made for this window
// (then discarding the window deletes it), and the window title. Everything typed lives in the
// frame until it is stored; the document asks the frame whether it may close. User-interface
// thread.

#include "maildoc/base/CMailDocTemplate.h"
#include "maildoc/frames/IWriteDocument.h"
#include "maileng/Types.h"

class CCmdUI;
class CMailWriteFrame;

class CMailWriteDoc : public CMailBaseDocument, public IWriteDocument
{
    Q_OBJECT
public:
    static constexpr std::uint32_t ID_FILE_SAVE = 57603;
    static constexpr std::uint32_t ID_FILE_SAVE_AS = 57604;

    CMailWriteDoc();

    void Initialize(FolderID folder, MessageID message, bool created, bool noRecipients);
    bool OnNewDocument() override;
    // The stored message was stored anew under this pair.
    void MoveToMessage(FolderID folder, MessageID message);
    // "Mail Message", or "<subject> - Mail Message".
    void UpdateTitle(const QString& subject);

    FolderID GetFolderID() const { return m_folder; }
    MessageID GetMessageID() const { return m_message; }
    bool IsCreatedForWindow() const { return m_created; }
    bool HasNoRecipients() const { return m_noRecipients; }

    // The close rules of the frame; with no frame, allowed.
    bool SaveModified();
    bool CanCloseFrame(CMailWriteFrame* frame);
    void OnCloseDocument() override;
    // Leaving the application or the profile asks the window's close question first and acts on
    // the answer only once every window agreed; the window belongs to the profile that stored its
    // message and closes with it, asking nothing more.
    bool CanExitApplication() override { return AskToLeave(); }
    bool CanChangeProfile() override { return AskToLeave(); }
    void LeaveAgreed() override;
    void LeaveRefused() override;
    void LoadNewProfile(const char* profile) override;
    // The host's Save (57603) and Save As (57604), carried out by the frame.
    bool OnCommand(std::uint32_t id);
    void OnUpdateCmdUI(CCmdUI& ui) const;

    // IWriteDocument: the frame manager's roads into the window.
    bool LoadDraft(FolderID folder, MessageID message, bool created, bool noRecipients) override;
    void AddToText(const QString& text) override;
    void AddCcText(const QString& text) override;
    void SetSubject(const QString& subject) override;

private:
    CMailWriteFrame* ActiveFrame() const;
    bool AskToLeave();

    FolderID m_folder = INVALID_FOLDER_ID;
    MessageID m_message = INVALID_MESSAGE_ID;
    bool m_created = false;
    bool m_noRecipients = true;
};
