/*
 * Runs a read window around one message. OnCreateClient takes the document's record, fills the
 * header, opens the message in the engine and keeps the body file's path for the view, while
 * attachments arrive through OnEngineMessage. Toolbar, menu and routed commands meet in OnCommand,
 * and IsCommandEnabled decides what is available for all of them. Handlers address the message by
 * the folder and message ids stored with SetMessage. OnDestroy closes the engine's open copy
 * again, so it has to run while those ids are still set.
 */
#include "maildoc/read/CMailReadFrame.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/base/MailMessageBox.h"
#include "maildoc/display/CViewMessageSourceDlg.h"
#include "maildoc/display/MessageTextFile.h"
#include "maildoc/filters/EditFilterRules.h"
#include "maildoc/frames/CAddressRichEditCtrl.h"
#include "maildoc/frames/CAttachCtrl.h"
#include "maildoc/frames/CAttachListCtrl.h"
#include "maildoc/frames/CMailHeader.h"
#include "maildoc/frames/CMailMessageFrameMgr.h"
#include "maildoc/frames/HeaderMessages.h"
#include "maildoc/frames/MakeMessageFrame.h"
#include "maildoc/read/CMailReadDoc.h"
#include "maildoc/read/CMailReadView.h"
#include "maileng/CAttachmentInfo.h"
#include "maileng/CMailEngine.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "maileng/CPersonList.h"
#include "maileng/Notifications.h"
#include "suite/CCmdUI.h"
#include "suite/VFileDialog.h"
#include "suite/VMessageBox.h"
#include "suite/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace {
const std::vector<CToolBarOptions::Button> kButtons = {
    {CMailReadFrame::ID_MESSAGE_REPLY, 7548},        {CMailReadFrame::ID_MESSAGE_REPLY_ALL, 7549},
    {CMailReadFrame::ID_MESSAGE_FORWARD, 7550},      {CMailReadFrame::ID_FILE_SAVE_AS, 7558},
    {CMailReadFrame::ID_MESSAGE_DELETE, 7551},       {CMailReadFrame::ID_MESSAGE_JUNK, 7552},
    {CMailReadFrame::ID_FILE_PRINT, 7554},           {CMailReadFrame::ID_MESSAGE_ADD_SENDER, 7559},
    {CMailReadFrame::ID_MESSAGE_EDIT_FILTERS, 7556},
};
constexpr std::uint32_t kDeleteFromTrashQuestion = 7579;
constexpr std::uint32_t kJunkQuestion = 7666;
constexpr int kActionUpdateMs = 250;
} // namespace

// The menus get a callback, not a fixed state: it asks IsCommandEnabled anew at each update. The
// timer repeats that update every 250 ms, about four times a second, so changes of focus,
// selection or message state show up without anyone announcing them.
CMailReadFrame::CMailReadFrame(CMailReadDoc* doc, QWidget* parent)
    : CMailMessageFrame(doc, parent),
      m_toolBarOptions(QStringLiteral("MailRead"), kButtons, {6020, 6016, 6017}, {6042, 6041, 6040}),
      m_menus(this, [this](std::uint32_t id) { return IsCommandEnabled(id); }),
      m_actionTimer(new QTimer(this))
{
    m_actionTimer->setInterval(kActionUpdateMs);
    connect(m_actionTimer, &QTimer::timeout, this, &CMailReadFrame::UpdateActions);
    m_actionTimer->start();
}

// Inside a destructor the call resolves to this class's OnDestroy. When the window was already
// torn down, the IsDestroyed test there makes it a no-op.
CMailReadFrame::~CMailReadFrame()
{
    OnDestroy();
}

CMailMessageFrame* CMailReadFrame::Make(CBaseDocument* doc)
{
    return MakeMessageFrame<CMailReadFrame, CMailReadDoc>(doc);
}

// Null when the active document is missing or of another class; callers test for it.
CMailReadDoc* CMailReadFrame::GetReadDoc() const
{
    return qobject_cast<CMailReadDoc*>(GetActiveDocument());
}

CMailReadView* CMailReadFrame::GetReadView() const
{
    return qobject_cast<CMailReadView*>(GetView());
}

// Menus are built only once the toolbar exists; a failed toolbar fails the whole step.
bool CMailReadFrame::CreateToolBar()
{
    if (!CreateMessageToolBar(603, m_toolBarOptions))
        return false;
    CreateMenus();
    return true;
}

void CMailReadFrame::CreateMenus()
{
    m_menus.CreateMessageMenu(6030);
    m_menus.AddCommand("&Reply", ID_MESSAGE_REPLY);
    m_menus.AddCommand("R&eply to All", ID_MESSAGE_REPLY_ALL);
    m_menus.AddCommand("&Forward", ID_MESSAGE_FORWARD);
    m_menus.AddCommand("&Delete", ID_MESSAGE_DELETE);
    m_menus.AddCommand("&Junk", ID_MESSAGE_JUNK);
    m_menus.AddSeparator();
    m_menus.AddCommand("&Add Sender to Address Book...", ID_MESSAGE_ADD_SENDER);
    m_menus.AddSeparator();
    m_menus.AddCommand("&Edit Filters...", ID_MESSAGE_EDIT_FILTERS);
    m_menus.AddSeparator();
    m_menus.AddCommand("&View Message Source...", ID_MESSAGE_VIEW_SOURCE);
    // Commands the host routes to the active window by id (its Save As, Print and Edit entries):
    // the window answers them with actions of its own that have no place in its menu.
    m_menus.AddRoutedCommands(
        {ID_FILE_SAVE_AS, ID_FILE_PRINT, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_SELECT_ALL});
}

QMenu* CMailReadFrame::createPopupMenu()
{
    // Ownership passes to the caller with release(), as the raw pointer of createPopupMenu
    // requires.
    return m_toolBarOptions.CreateContextMenu(this).release();
}

void CMailReadFrame::UpdateActions()
{
    m_menus.Update();
}

QWidget* CMailReadFrame::CreateView(QWidget* parent)
{
    auto* view = new CMailReadView(GetActiveDocument(), parent);
    return view;
}

// Order matters here: the header is configured before the base class builds the client area, the
// controls are filled after it, and the ids are stored before attachments are requested. A missing
// record refuses the window, but a message that fails to open does not: the window then shows its
// header and an empty body path.
bool CMailReadFrame::OnCreateClient()
{
    CMailReadDoc* doc = GetReadDoc();
    const CMessageInfo* record = doc ? doc->GetRecord() : nullptr;
    if (!record)
        return false;
    // The CC and BCC arguments follow the record: a message with two CC recipients and no BCC
    // passes true, then false.
    GetHeader()->Configure(true, true, record->GetRecipientCount(RL_CC) > 0,
                           record->GetRecipientCount(RL_BCC) > 0, true, true, false, false, true, false);
    if (!CMailMessageFrame::OnCreateClient())
        return false;
    GetAttachCtrl()->SetReadOnly(true);
    GetHeader()->LoadFromRecord(record);
    // The Tab order runs header, body, attachments.
    if (CMailReadView* view = GetReadView())
        setTabOrder(GetHeader(), view);

    bool opened = false;
    std::string path;
    if (CMessageMgr* mgr = GetMessageMgr()) {
        CWaitCursor wait;
        opened = mgr->OpenMessage(doc->GetFolderID(), doc->GetMessageID(), path);
    }
    // Set even when opening failed, because the commands and OnDestroy work from these ids.
    SetMessage(doc->GetFolderID(), doc->GetMessageID());
    m_bodyFile = opened ? QString::fromStdString(path) : QString();
    // The strip is shown before the enumeration starts, so that OnEngineMessage finds a list to
    // put the attachments in.
    if (record->GetHasAttachments() && GetMessageMgr()) {
        ShowAttachmentControl(true);
        // False for a message gone meanwhile: no attachments to list then.
        (void)GetMessageMgr()->EnumerateAttachmentsInMessage(GetFolderID(), GetMessageID(), this);
    }
    return true;
}

// Reached from the normal teardown and from the destructor; only the first call does the work. The
// timer stops first so that no menu update runs on a half-destroyed frame, and the base class
// comes last because the ids are needed for closing the message.
void CMailReadFrame::OnDestroy()
{
    if (IsDestroyed())
        return;
    m_actionTimer->stop();
    if (GetFolderID() != INVALID_FOLDER_ID && GetMessageID() != INVALID_MESSAGE_ID && GetMessageMgr())
        // Closing only gives back the open copy; false means it was not open: nothing to undo.
        (void)GetMessageMgr()->CloseMessage(GetFolderID(), GetMessageID());
    CMailMessageFrame::OnDestroy();
}

bool CMailReadFrame::CloseMessageWindow()
{
    CloseFrame();
    return true;
}

// Delete and Junk are still running inside the frame when they ask for the close, so it waits in
// the event queue until they have returned. With the frame as context object, Qt drops the queued
// call if the frame dies earlier.
void CMailReadFrame::PostClose()
{
    QMetaObject::invokeMethod(
        this, [this] { CloseFrame(); }, Qt::QueuedConnection);
}

// Answers for menu, toolbar and host alike. Replying and junking need a record in the MS_ORDINARY
// state, and junking also a folder that allows it. The other message commands stay enabled
// throughout; their handlers give up quietly when something they need is missing.
bool CMailReadFrame::IsCommandEnabled(std::uint32_t id)
{
    CMailReadDoc* doc = GetReadDoc();
    const CMessageInfo* record = doc ? doc->GetRecord() : nullptr;
    switch (id) {
    case ID_MESSAGE_REPLY:
    case ID_MESSAGE_REPLY_ALL:
        return record && record->GetState() == MS_ORDINARY;
    case ID_MESSAGE_JUNK:
        return record && GetMessageMgr() && GetMessageMgr()->CanJunkMessagesInFolder(GetFolderID()) &&
               record->GetState() == MS_ORDINARY;
    case ID_MESSAGE_FORWARD:
    case ID_FILE_SAVE_AS:
    case ID_MESSAGE_DELETE:
    case ID_FILE_PRINT:
    case ID_MESSAGE_ADD_SENDER:
    case ID_MESSAGE_EDIT_FILTERS:
    case ID_MESSAGE_VIEW_SOURCE:
        return true;
    default:
        // Ids not listed above, such as the edit commands, go to the shared test, just as
        // OnCommand hands them to OnSharedCommand.
        return IsSharedCommandEnabled(id, m_toolBarOptions);
    }
}

void CMailReadFrame::OnUpdateCmdUI(CCmdUI& ui)
{
    ui.Enable(IsCommandEnabled(ui.m_nID));
}

// True means the command was handled, not that it succeeded. It does not consult IsCommandEnabled
// itself.
bool CMailReadFrame::OnCommand(std::uint32_t id)
{
    switch (id) {
    case ID_MESSAGE_REPLY:
        Reply(false);
        return true;
    case ID_MESSAGE_REPLY_ALL:
        Reply(true);
        return true;
    case ID_MESSAGE_FORWARD:
        Forward();
        return true;
    case ID_FILE_SAVE_AS:
        SaveAs();
        return true;
    case ID_MESSAGE_DELETE:
        Delete();
        return true;
    case ID_MESSAGE_JUNK:
        Junk();
        return true;
    case ID_FILE_PRINT:
        GetPrinter().Print(GetFolderID(), GetMessageID());
        return true;
    case ID_MESSAGE_ADD_SENDER:
        AddSender();
        return true;
    case ID_MESSAGE_EDIT_FILTERS:
        EditFilters();
        return true;
    case ID_MESSAGE_VIEW_SOURCE:
        ViewSource();
        return true;
    default:
        return OnSharedCommand(id, m_toolBarOptions);
    }
}

// The engine first creates the reply as a message in the drafts folder, and the write window then
// opens that draft by its id. If no draft can be made, nothing opens and the original keeps its
// mark.
void CMailReadFrame::Reply(bool all)
{
    CMessageMgr* mgr = GetMessageMgr();
    if (!mgr || !GetMailFolderTree())
        return;
    const FolderID drafts = GetMailFolderTree()->GetDraftsFolderID();
    MessageID id = INVALID_MESSAGE_ID;
    if (!mgr->CreateEmptyReplyInFolder(GetFolderID(), GetMessageID(), drafts, all, id))
        return;
    (void)mgr->MarkMessage(GetFolderID(), GetMessageID(), false); // read or gone: the reply opens anyway
    GetMessageFrameMgr().OpenWriteWindow(drafts, id, true, false);
}

// Same path as Reply, with a forward draft; the last argument to OpenWriteWindow is what differs
// there.
void CMailReadFrame::Forward()
{
    CMessageMgr* mgr = GetMessageMgr();
    if (!mgr || !GetMailFolderTree())
        return;
    const FolderID drafts = GetMailFolderTree()->GetDraftsFolderID();
    MessageID id = INVALID_MESSAGE_ID;
    if (!mgr->CreateEmptyForwardInFolder(GetFolderID(), GetMessageID(), drafts, id))
        return;
    (void)mgr->MarkMessage(GetFolderID(), GetMessageID(), false); // read or gone: the forward opens anyway
    GetMessageFrameMgr().OpenWriteWindow(drafts, id, true, true);
}

void CMailReadFrame::SaveAs()
{
    const QString path = ChooseMessageTextFile(this);
    // An empty path means the user chose no file, so nothing is written.
    if (!path.isEmpty())
        WriteMessageTextFile(this, GetFolderID(), GetMessageID(), path);
}

void CMailReadFrame::Delete()
{
    CMessageMgr* mgr = GetMessageMgr();
    if (!mgr)
        return;
    // The question comes up only where deletion is permanent; elsewhere the message is deleted
    // without asking.
    if (mgr->MessageDeletionWillBePermanent(GetFolderID()) &&
        MailMessageBox(this, kDeleteFromTrashQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (mgr->DeleteMessage(GetFolderID(), GetMessageID()))
        PostClose();
}

void CMailReadFrame::Junk()
{
    CMessageMgr* mgr = GetMessageMgr();
    if (!mgr || MailMessageBox(this, kJunkQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The window stays open when the engine refuses, as it does in Delete.
    if (mgr->JunkMessage(GetFolderID(), GetMessageID()))
        PostClose();
}

// The sender view only refers to text held elsewhere, so name and address are copied into strings
// before use. The name goes through NameForAddressBook, which also gets the address.
void CMailReadFrame::AddSender()
{
    CMailReadDoc* doc = GetReadDoc();
    const CMessageInfo* record = doc ? doc->GetRecord() : nullptr;
    CPersonList* book = GetAddressBook();
    if (!record || !record->HasSender() || !book)
        return;
    const TAddressView sender = record->GetSenderView();
    const std::string address(sender.address);
    const std::string name = CAddressRichEditCtrl::NameForAddressBook(std::string(sender.name), address);
    PersonID id = INVALID_PERSON_ID;
    // Nothing is shown afterwards: the sender is in the address book now, or it refused the entry.
    (void)book->AddPersonIfNew(name, address, id);
}

void CMailReadFrame::EditFilters()
{
    EditAndSaveFilterRules(this);
}

void CMailReadFrame::ViewSource()
{
    CMessageMgr* mgr = GetMessageMgr();
    if (!mgr)
        return;
    const std::string file = mgr->GetCompleteMessageSourceFile(GetFolderID(), GetMessageID());
    CViewMessageSourceDlg dlg(QString::fromStdString(file), this);
    dlg.Run();
}

// CanEdit and Edit pass the same focus test to the shared helpers, so the part that enabled a
// command is also the one that runs it.
bool CMailReadFrame::CanEdit(std::uint32_t id) const
{
    const CMailReadView* view = GetReadView();
    return CanEditFocused(view, view && view->HasFocus(), id);
}

void CMailReadFrame::Edit(std::uint32_t id)
{
    CMailReadView* view = GetReadView();
    EditFocused(view, view && view->HasFocus(), id);
}

std::intptr_t CMailReadFrame::OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (msg == WM_MBX_FOCUS_BODY) {
        if (CMailReadView* view = GetReadView())
            view->FocusDisplay();
        return 0;
    }
    return CMailMessageFrame::OnWindowMessage(msg, wParam, lParam);
}

std::intptr_t CMailReadFrame::OnEngineMessage(std::uint32_t msg, std::uintptr_t, std::intptr_t lParam)
{
    if (msg == WM_ME_ATTACHMENT_ENUMERATED) {
        // The record is ours to delete: the strip keeps it for as long as it shows its line.
        std::unique_ptr<CAttachmentInfo> info(reinterpret_cast<CAttachmentInfo*>(lParam));
        // Without a strip the record is simply freed when info goes out of scope.
        if (CAttachCtrl* strip = GetAttachCtrl())
            strip->List()->AddOwnedAttachment(std::move(info));
    }
    return 0;
}
