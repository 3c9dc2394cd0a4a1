/*
 * Builds the write window around its document and routes commands, window messages and autosave
 * ticks to the code that handles them. The constructor only prepares the timer and the title link;
 * OnCreateClient completes the window and starts the timer as its last step. OnCommand acts by
 * command id and hands ids it does not know to the shared handler, while IsCommandEnabled and
 * IsCommandChecked give the menus and OnUpdateCmdUI the same answers. Closing and destruction may
 * both clean up, so those steps tolerate being run twice.
 */
#include "maildoc/write/CMailWriteFrame.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/frames/CAttachCtrl.h"
#include "maildoc/frames/CAttachListCtrl.h"
#include "maildoc/frames/CMailHeader.h"
#include "maildoc/frames/CMailMessageFrameMgr.h"
#include "maildoc/frames/HeaderMessages.h"
#include "maildoc/frames/MailHeaderRows.h"
#include "maildoc/frames/MakeMessageFrame.h"
#include "maildoc/spelling/RunSpellCheckDialog.h"
#include "maildoc/write/CMailBodyRichEditCtrl.h"
#include "maildoc/write/CMailWriteDoc.h"
#include "maildoc/write/CMailWriteHeader.h"
#include "maildoc/write/CMailWriteView.h"
#include "maildoc/write/WriteMessages.h"
#include "suite/CCmdUI.h"
#include "suite/CProfileReg.h"
#include "suite/VTips.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>

namespace {
const std::vector<CToolBarOptions::Button> kButtons = {
    {CMailWriteFrame::ID_MESSAGE_SEND, 7560},     {CMailWriteFrame::ID_CHECK_SPELLING, 7562},
    {CMailWriteFrame::ID_TOGGLE_ADDRESSES, 7553}, {CMailWriteFrame::ID_ATTACH_FILE, 7563},
    {CMailWriteFrame::ID_FILE_PRINT, 7554},
};
const QString kSection = QStringLiteral("MailDoc");
const QString kShowAddressesKey = QStringLiteral("MailWrite_ShowAddresses");
// Shared by all write windows and read once in the constructor, so a change leaves windows already
// open as they are.
int g_autosaveInterval = 0;
} // namespace

CMailWriteFrame::CMailWriteFrame(CMailWriteDoc* doc, QWidget* parent)
    : CMailMessageFrame(doc, parent), m_autosave(new QTimer(this)),
      m_toolBarOptions(QStringLiteral("MailWrite"), kButtons, {6018, 6019, 6015}, {6045, 6044, 6043}),
      m_menus(
          this, [this](std::uint32_t id) { return IsCommandEnabled(id); },
          [this](std::uint32_t id) { return IsCommandChecked(id); })
{
    // Zero or a negative value selects the default: 0 gives kWriteAutosaveIntervalMs, 50 gives 50
    // ms. The timer is not started here, because a tick now would try to store a window that has
    // no content yet.
    m_autosave->setInterval(g_autosaveInterval > 0 ? g_autosaveInterval : kWriteAutosaveIntervalMs);
    m_autosave->setProperty("timerId", kWriteAutosaveTimerId);
    connect(m_autosave, &QTimer::timeout, this, &CMailWriteFrame::OnAutosave);
    if (doc)
        connect(doc, &CBaseDocument::titleChanged, this, [this](const QString& title) {
            setWindowTitle(title);
            if (QMdiSubWindow* sub = GetMdiSubWindow())
                sub->setWindowTitle(title);
        });
}

CMailWriteFrame::~CMailWriteFrame()
{
    // Must be called here, because by the time the base destructor runs, a virtual call no longer
    // reaches this class's version.
    OnDestroy();
}

void CMailWriteFrame::SetAutosaveIntervalForTesting(int ms)
{
    g_autosaveInterval = ms;
}

CMailMessageFrame* CMailWriteFrame::Make(CBaseDocument* doc)
{
    return MakeMessageFrame<CMailWriteFrame, CMailWriteDoc>(doc);
}

CMailWriteDoc* CMailWriteFrame::GetWriteDoc() const
{
    return qobject_cast<CMailWriteDoc*>(GetActiveDocument());
}

CMailWriteView* CMailWriteFrame::GetWriteView() const
{
    return qobject_cast<CMailWriteView*>(GetView());
}

CMailBodyRichEditCtrl* CMailWriteFrame::GetBody() const
{
    CMailWriteView* view = GetWriteView();
    return view ? view->GetBody() : nullptr;
}

CMailHeader* CMailWriteFrame::CreateHeader()
{
    return CreateMailWriteHeader();
}

bool CMailWriteFrame::CreateToolBar()
{
    // The menus are made only once the toolbar exists; a failure is passed to the caller with no
    // menu built.
    if (!CreateMessageToolBar(604, m_toolBarOptions))
        return false;
    CreateMenus();
    return true;
}

void CMailWriteFrame::CreateMenus()
{
    m_menus.CreateMessageMenu(kMessageMenuId);
    m_menus.AddCommand("&Send", ID_MESSAGE_SEND);
    m_menus.AddSeparator();
    m_menus.AddCommand("&Check Spelling...", ID_CHECK_SPELLING);
    m_menus.AddSeparator();
    m_menus.AddCommand("Toggle &Addresses", ID_TOGGLE_ADDRESSES)->setCheckable(true);
    m_menus.AddCommand("&Attach File...", ID_ATTACH_FILE);
    // The host's File and Edit entries reach the active window by id.
    m_menus.AddRoutedCommands({ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_PRINT, ID_EDIT_CUT, ID_EDIT_COPY,
                               ID_EDIT_PASTE, ID_EDIT_SELECT_ALL});
}

QMenu* CMailWriteFrame::createPopupMenu()
{
    // Qt leaves the returned menu to its caller to delete, so ownership is released here.
    return m_toolBarOptions.CreateContextMenu(this).release();
}

QWidget* CMailWriteFrame::CreateView(QWidget* parent)
{
    return new CMailWriteView(GetActiveDocument(), parent);
}

// Order matters: the header is configured before the base class step, and the strip is made
// editable after it. Returns false without a write document, and the timer then stays stopped.
bool CMailWriteFrame::OnCreateClient()
{
    CMailWriteDoc* doc = GetWriteDoc();
    if (!doc)
        return false;
    ShowVTips(this, QStringLiteral("WriteMail"));
    const CProfileReg reg(CProfileReg::GetDefaultProfileName());
    // A profile with no stored value yields 1, so the addresses show at first. FinishClosing
    // writes the pane's state under the same key, so a window closed with the pane hidden stores 0
    // and the next one opens without it.
    const bool showAddresses = reg.GetProfileInt(kSection, kShowAddressesKey, 1) != 0;
    GetHeader()->Configure(false, true, true, true, false, true, true, showAddresses, false, true);
    if (!CMailMessageFrame::OnCreateClient())
        return false;
    GetAttachCtrl()->SetReadOnly(false);
    // The frame works on its own copy, since SaveToDrafts changes it: the user's Save clears it,
    // and an unasked first store sets it. FinishClosing deletes a discarded draft only while it is
    // set.
    m_created = doc->IsCreatedForWindow();
    // The pair is known from the start, so the frame manager finds the window at once.
    SetMessage(doc->GetFolderID(), doc->GetMessageID());
    if (CMailWriteView* view = GetWriteView())
        setTabOrder(GetHeader(), view);
    GetHeader()->FocusRow(true);
    m_autosave->start();
    return true;
}

// The timer stops first so that no autosave can start during the teardown, and the base class
// comes last because the strip and the view are still used before it. After a normal close
// FinishClosing has already emptied the lists of temporary files, so deleting them again does
// nothing.
void CMailWriteFrame::OnDestroy()
{
    if (IsDestroyed())
        return;
    m_autosave->stop();
    DeleteTemporaryFiles();
    if (CMailWriteView* view = GetWriteView())
        view->CloseStoredMessage();
    CMailMessageFrame::OnDestroy();
}

void CMailWriteFrame::PostClose()
{
    // Queued so that OnSend, which calls this at its end, returns and releases its busy guard
    // before the window closes. With this frame as the context object, Qt drops the call if the
    // frame is deleted first.
    QMetaObject::invokeMethod(
        this, [this] { CloseFrame(); }, Qt::QueuedConnection);
}

// Once CanCloseWindow has agreed, m_closingPrepared is set, so a further check through
// CanCloseFrame passes without a second question.
bool CMailWriteFrame::CloseMessageWindow()
{
    if (!CanCloseWindow())
        return false;
    CloseFrame();
    return true;
}

bool CMailWriteFrame::IsCommandEnabled(std::uint32_t id) const
{
    // The window's own commands stay enabled at all times; conditions such as missing recipients
    // are checked when the command runs.
    switch (id) {
    case ID_MESSAGE_SEND:
    case ID_CHECK_SPELLING:
    case ID_TOGGLE_ADDRESSES:
    case ID_ATTACH_FILE:
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
    case ID_FILE_PRINT:
        return true;
    default:
        return IsSharedCommandEnabled(id, m_toolBarOptions);
    }
}

bool CMailWriteFrame::IsCommandChecked(std::uint32_t id) const
{
    return id == ID_TOGGLE_ADDRESSES && GetHeader() && GetHeader()->IsPaneShown();
}

void CMailWriteFrame::OnUpdateCmdUI(CCmdUI& ui)
{
    ui.Enable(IsCommandEnabled(ui.m_nID));
    if (ui.m_nID == ID_TOGGLE_ADDRESSES)
        ui.SetCheck(IsCommandChecked(ui.m_nID) ? 1 : 0);
}

bool CMailWriteFrame::OnCommand(std::uint32_t id)
{
    switch (id) {
    case ID_MESSAGE_SEND:
        OnSend();
        return true;
    case ID_CHECK_SPELLING:
        if (CMailWriteView* view = GetWriteView())
            view->RunSpellCheck(true);
        return true;
    case ID_TOGGLE_ADDRESSES:
        ToggleAddresses();
        return true;
    case ID_ATTACH_FILE:
        AttachFile();
        return true;
    case ID_FILE_SAVE:
        // True marks this as the user's own save: a failure is reported, and discarding the window
        // later no longer deletes the draft.
        SaveToDrafts(true);
        return true;
    case ID_FILE_SAVE_AS:
        OnSaveAsText();
        return true;
    case ID_FILE_PRINT:
        Print();
        return true;
    default:
        return OnSharedCommand(id, m_toolBarOptions);
    }
}

void CMailWriteFrame::ToggleAddresses()
{
    CMailHeader* header = GetHeader();
    const bool show = !header->IsPaneShown();
    if (show)
        ShowVTips(this, QStringLiteral("WriteMailAddressBook"));
    ShowHeaderAddressPane(header, show);
}

void CMailWriteFrame::AttachFile()
{
    GetAttachCtrl()->List()->AddFilesWithDialog();
    ShowStripIfNeeded();
}

void CMailWriteFrame::ShowStripIfNeeded()
{
    // Does nothing when the strip is already visible or the list is empty, as after a file dialog
    // that added nothing, so callers need not check first.
    if (!AttachmentsShown() && GetAttachCtrl()->List()->GetCount() > 0)
        ShowAttachmentControl(true);
}

bool CMailWriteFrame::CanEdit(std::uint32_t id) const
{
    const CMailBodyRichEditCtrl* body = GetBody();
    // Without a body the focus flag is false, and the shared helper receives a null pointer.
    return CanEditFocused(body, body && body->hasFocus(), id);
}

void CMailWriteFrame::Edit(std::uint32_t id)
{
    CMailBodyRichEditCtrl* body = GetBody();
    EditFocused(body, body && body->hasFocus(), id);
}

bool CMailWriteFrame::ShowInHost(bool makeVisible)
{
    if (!CMailMessageFrame::ShowInHost(makeVisible))
        return false;
    // Joined only after the host has shown the window, so a failed show leaves no entry behind;
    // FinishClosing takes it out again.
    GetMessageFrameMgr().AddFrame(this);
    return true;
}

std::intptr_t CMailWriteFrame::OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (msg) {
    case WM_MBX_FOCUS_BODY:
        if (CMailBodyRichEditCtrl* body = GetBody())
            body->setFocus(Qt::TabFocusReason);
        return 0;
    case WM_MBX_WRITE_BODY_BACKTAB:
        GetHeader()->FocusRow(false);
        return 0;
    case WM_MBX_SUBJECT_CHANGED:
        if (CMailWriteDoc* doc = GetWriteDoc())
            doc->UpdateTitle(GetHeader()->GetSubject());
        return 0;
    case WM_MBX_ATTACHMENT_ADDED:
        ShowStripIfNeeded();
        return 0;
    case WM_MBX_ATTACHMENT_REMOVED:
        // With two attachments, removing one leaves a count of 1 and the strip stays; removing the
        // other gives 0 and hides it.
        if (AttachmentsShown() && GetAttachCtrl()->List()->GetCount() == 0)
            ShowAttachmentControl(false);
        return 0;
    case WM_MBX_WRITE_DROPFILES:
        // Through the strip's own drop path, so a folder or an unreadable file is refused with
        // its message instead of failing only at send.
        if (const auto* files = reinterpret_cast<const QStringList*>(lParam))
            GetAttachCtrl()->List()->AddDroppedFiles(*files);
        // Runs even when files were refused, since the strip opens only if the list really holds
        // something.
        ShowStripIfNeeded();
        return 0;
    default:
        return CMailMessageFrame::OnWindowMessage(msg, wParam, lParam);
    }
}
