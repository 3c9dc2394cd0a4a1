/*
 * Assembles a message window from a header, a toolbar, a status bar, a view and an attachment
 * strip, and arranges header, view and strip inside one client widget. Create builds the parts in
 * order and sets m_created near the end, so Relayout does nothing before that. Later client
 * resizes, caught by eventFilter, and showing or hiding the strip both lead to LayoutClient. An
 * accepted close or the destructor runs OnDestroy, which acts once and takes the window off the
 * frame manager.
 */
#include "maildoc/frames/CMailMessageFrame.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/frames/CAttachCtrl.h"
#include "maildoc/frames/CMailHeader.h"
#include "maildoc/frames/CMailMessageFrameMgr.h"
#include "maildoc/frames/CToolBarOptions.h"
#include "suite/CBaseView.h"
#include "suite/CCustomStatusBar.h"
#include "suite/CStringTable.h"
#include "suite/CVToolBar.h"

#include <QCloseEvent>
#include <QEvent>

CMailMessageFrame::CMailMessageFrame(CBaseDocument* doc, QWidget* parent) : CBaseMDIChildWnd(doc, parent)
{
    SetHelpFileName(QStringLiteral("MAILBOX.HLP"));
}

CMailMessageFrame::~CMailMessageFrame()
{
    // Covers a window deleted without an accepted close; after one, this call returns at once.
    OnDestroy();
    // A header made but never placed in the window has no parent to delete it.
    if (m_header && !m_header->parent())
        delete m_header;
}

bool CMailMessageFrame::Create()
{
    m_header = CreateHeader();
    // The header gets its parent only in OnCreateClient, so after a failure here the destructor
    // has to delete it.
    if (!m_header || !CreateToolBar())
        return false;
    CreateCustomStatusBar();
    m_client = new QWidget(this);
    m_client->installEventFilter(this);
    setCentralWidget(m_client);
    if (!OnCreateClient())
        return false;
    m_printer.Create(this);
    m_created = true;
    Relayout();
    return true;
}

CMailHeader* CMailMessageFrame::CreateHeader()
{
    return new CMailHeader;
}

bool CMailMessageFrame::OnCreateClient()
{
    if (!m_header->Create(m_client, kHeaderId))
        return false;
    // LayoutClient works from the heights stored here and does not ask the header or the strip
    // again.
    m_headerHeight = m_header->GetHeight();
    m_attachmentsShown = false;
    m_attach = new CAttachCtrl(m_client);
    m_attach->hide();
    m_attachHeight = m_attach->GetHeight();
    m_view = CreateView(m_client);
    // A missing view is no failure: Create still succeeds and the view's area stays empty.
    if (m_view) {
        m_view->setProperty("controlId", kViewId);
        m_view->show();
    }
    return true;
}

bool CMailMessageFrame::CreateMessageToolBar(std::uint32_t titleId, CToolBarOptions& options)
{
    // Takes the second line of the string: "A\nB\nC" gives "B", and a string without a line break
    // gives an empty title.
    CVToolBar* bar = CreateFrameToolBar(CStringTable::Load(titleId).section(QLatin1Char('\n'), 1, 1));
    if (!bar)
        return false;
    bar->setMovable(false);
    options.Build(bar);
    return true;
}

bool CMailMessageFrame::IsSharedCommandEnabled(std::uint32_t id, const CToolBarOptions& options) const
{
    if (MessageFrameEdit::IsEditCommand(id))
        return CanEdit(id);
    return id == ID_VIEW_MDI_CLIENT_TOOLBAR || options.IsOptionCommand(id);
}

bool CMailMessageFrame::OnSharedCommand(std::uint32_t id, CToolBarOptions& options)
{
    if (MessageFrameEdit::IsEditCommand(id)) {
        // An edit command counts as handled whatever Edit did with it.
        Edit(id);
        return true;
    }
    if (id == ID_VIEW_MDI_CLIENT_TOOLBAR) {
        LayoutClient(GetClientArea()->rect());
        return true;
    }
    return options.OnCommand(id);
}

bool CMailMessageFrame::AttachCtrlHasFocus() const
{
    return m_attach && m_attach->HasFocusWithin();
}

void CMailMessageFrame::OnInitialUpdate()
{
    if (auto* view = qobject_cast<CBaseView*>(m_view))
        view->OnInitialUpdate();
}

void CMailMessageFrame::SetMessage(FolderID folder, MessageID message)
{
    m_folder = folder;
    m_message = message;
}

bool CMailMessageFrame::CloseMessageWindow()
{
    CloseFrame();
    return true;
}

void CMailMessageFrame::ActivateMessageFrame()
{
    // A minimised window is restored first, then activated.
    if (IsIconic())
        RestoreFrame();
    ActivateFrame();
}

void CMailMessageFrame::ShowAttachmentControl(bool show)
{
    if (show == m_attachmentsShown || !m_attach)
        return;
    // Must change before Relayout, because LayoutClient reads it to decide whether the strip takes
    // space.
    m_attachmentsShown = show;
    m_attach->setVisible(show);
    Relayout();
}

void CMailMessageFrame::Relayout()
{
    if (m_created && m_client)
        LayoutClient(m_client->rect());
}

void CMailMessageFrame::LayoutClient(const QRect& r)
{
    if (!m_header)
        return;
    // QRect's bottom() is the last pixel inside, hence the + 1 for the edge. In a client 400 high
    // with a header of 100 and a strip of 60, the view runs from 100 to 340. In one 120 high, the
    // strip starts at 100 instead of 60, keeps 20, and the view gets 0: the header has priority,
    // then the strip.
    const int hb = std::min(r.top() + m_headerHeight, r.bottom() + 1);
    m_header->setGeometry(QRect(QPoint(r.left(), r.top()), QPoint(r.right(), hb - 1)));
    int viewBottom = r.bottom() + 1;
    if (m_attachmentsShown && m_attach) {
        const int stripTop = std::max(r.bottom() + 1 - m_attachHeight, hb);
        m_attach->setGeometry(r.left(), stripTop, r.width(), r.bottom() + 1 - stripTop);
        viewBottom = stripTop;
    }
    if (m_view)
        m_view->setGeometry(r.left(), hb, r.width(), viewBottom - hb);
}

bool CMailMessageFrame::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_client && e->type() == QEvent::Resize)
        Relayout();
    return CBaseMDIChildWnd::eventFilter(watched, e);
}

void CMailMessageFrame::closeEvent(QCloseEvent* e)
{
    CBaseMDIChildWnd::closeEvent(e);
    // The window is gone for the user now, though Qt deletes it later: let go of the message at
    // once, so whoever closed it may delete or move it right away.
    if (e->isAccepted())
        OnDestroy();
}

void CMailMessageFrame::OnDestroy()
{
    if (m_destroyed)
        return;
    // Set before the calls below, so a call that comes back in while they run returns at once.
    m_destroyed = true;
    m_printer.Destroy();
    GetMessageFrameMgr().RemoveFrame(this);
}
