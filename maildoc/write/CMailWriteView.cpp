/*
 * Fills a write window's body from the stored message and passes dropped files and the back-tab on
 * to the frame. OnInitialUpdate opens the message in the engine and keeps its ids in m_openFolder
 * and m_openMessage; while both are set the view still has a message to close, and
 * CloseStoredMessage does that after loading, after a move or in the destructor. Drag events on
 * the editor's viewport go through eventFilter to HandleDrag. RunSpellCheck runs its dialog
 * between BeginSpellCheck and EndSpellCheck, which share m_handedOut.
 */
#include "maildoc/write/CMailWriteView.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/base/MailMessageBox.h"
#include "maildoc/dragdrop/MessageDrag.h"
#include "maildoc/frames/CMailHeader.h"
#include "maildoc/spelling/RunSpellCheckDialog.h"
#include "maildoc/write/CMailBodyRichEditCtrl.h"
#include "maildoc/write/CMailWriteDoc.h"
#include "maildoc/write/CMailWriteFrame.h"
#include "maildoc/write/CMailWriteHeader.h"
#include "maildoc/write/WriteMessages.h"
#include "maileng/CMessageMgr.h"
#include "suite/VMessageBox.h"
#include "suite/WaitCursor.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextCursor>
#include <QUrl>

namespace {
constexpr std::uint32_t kNoSpellingProblems = 7665;

// Drops URLs that are not local: one file URL and one web URL give a list of one path. A drag of
// web URLs alone gives an empty list, which HandleDrag treats as text.
QStringList localFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}
} // namespace

CMailWriteView::CMailWriteView(CBaseDocument* doc, QWidget* parent)
    : CBaseView(doc, parent), m_body(new CMailBodyRichEditCtrl(this))
{
    // A scroll-area editor gets its drag and drop events on the viewport, so a filter on m_body
    // itself would not see them.
    m_body->viewport()->installEventFilter(this);
    m_body->show();
    setFocusProxy(m_body);
}

CMailWriteView::~CMailWriteView()
{
    CloseStoredMessage();
}

// Walks up the parents on each call, since the frame need not be the direct parent. Null when no
// ancestor is a write frame, so callers must test the result.
CMailWriteFrame* CMailWriteView::Frame() const
{
    for (QObject* p = parent(); p; p = p->parent())
        if (auto* frame = qobject_cast<CMailWriteFrame*>(p))
            return frame;
    return nullptr;
}

void CMailWriteView::resizeEvent(QResizeEvent* e)
{
    CBaseView::resizeEvent(e);
    m_body->setGeometry(rect());
}

void CMailWriteView::OnInitialUpdate()
{
    auto* doc = qobject_cast<CMailWriteDoc*>(GetDocument());
    CMailWriteFrame* frame = Frame();
    if (!doc || !frame)
        return;
    m_body->setGeometry(rect());
    const FolderID folder = doc->GetFolderID();
    const MessageID message = doc->GetMessageID();
    CMessageMgr* mgr = GetMessageMgr();
    if (mgr && folder != INVALID_FOLDER_ID && message != INVALID_MESSAGE_ID) {
        bool opened = false;
        {
            CWaitCursor wait;
            std::string path;
            opened = mgr->OpenMessage(folder, message, path);
        }
        if (opened) {
            // Noted before the frame loads the message, so that CloseStoredMessage has the ids
            // from here on.
            m_openFolder = folder;
            m_openMessage = message;
            frame->LoadMessage(folder, message);
            m_body->SetText(QString::fromStdString(mgr->GetMessageBody(folder, message, 2)));
            QTextCursor c = m_body->textCursor();
            c.setPosition(0);
            m_body->setTextCursor(c);
            // While the frame is still enumerating attachments the message stays open, and closing
            // is left to a later CloseStoredMessage.
            if (!frame->IsEnumeratingAttachments())
                CloseStoredMessage();
        }
    }
    // Also reached with no stored message or after a failed open, so the focus is set in those
    // cases too.
    if (doc->HasNoRecipients()) {
        frame->GetHeader()->FocusRow(true);
    } else {
        m_body->setFocus(Qt::OtherFocusReason);
        QTextCursor c = m_body->textCursor();
        c.setPosition(0);
        m_body->setTextCursor(c);
    }
}

void CMailWriteView::CloseStoredMessage()
{
    if (m_openFolder == INVALID_FOLDER_ID || m_openMessage == INVALID_MESSAGE_ID)
        return;
    if (CMessageMgr* mgr = GetMessageMgr())
        // Closing only gives back the open copy; false means it was not open: nothing to undo.
        (void)mgr->CloseMessage(m_openFolder, m_openMessage);
    // Reset even when there is no manager, so a second call returns at the first test and the
    // message is not closed twice.
    m_openFolder = INVALID_FOLDER_ID;
    m_openMessage = INVALID_MESSAGE_ID;
}

void CMailWriteView::OnMessageMoved(FolderID oldFolder, MessageID oldMessage, FolderID, MessageID)
{
    // The body and attachments are the window's own by now; the engine's copy of the old message
    // is not needed any more.
    if (m_openFolder == oldFolder && m_openMessage == oldMessage)
        CloseStoredMessage();
}

bool CMailWriteView::RunSpellCheck(bool reportClean)
{
    QTextCursor c = m_body->textCursor();
    c.setPosition(0);
    m_body->setTextCursor(c);
    BeginSpellCheck();
    bool problemFound = false;
    bool finished = true;
    if (CMailBodyRichEditCtrl* body = GetNextSpellCheckControl()) {
        finished = RunSpellCheckDialog(body, window(), problemFound);
        // The body has already been handed out, so this returns null; it is called for its side
        // effect of collapsing the selection the dialog may have left.
        GetNextSpellCheckControl();
    }
    EndSpellCheck();
    // Leaves before the report, so a cancelled check does not claim that the text is free of
    // problems.
    if (!finished)
        return false;
    if (reportClean && !problemFound)
        MailMessageBox(window(), kNoSpellingProblems, MB_OK | MB_ICONINFORMATION);
    return true;
}

void CMailWriteView::CollapseBodySelection()
{
    // setPosition moves the anchor along with the caret: a selection from 5 to 9 becomes a bare
    // caret at 5.
    QTextCursor c = m_body->textCursor();
    c.setPosition(c.selectionStart());
    m_body->setTextCursor(c);
}

void CMailWriteView::BeginSpellCheck()
{
    m_handedOut = false;
}

CMailBodyRichEditCtrl* CMailWriteView::GetNextSpellCheckControl()
{
    if (!m_handedOut) {
        m_handedOut = true;
        return m_body;
    }
    CollapseBodySelection();
    return nullptr;
}

void CMailWriteView::EndSpellCheck()
{
    // Without a control handed out there is nothing to tidy, and the user's selection stays as it
    // is.
    if (m_handedOut)
        CollapseBodySelection();
    m_handedOut = false;
}

std::intptr_t CMailWriteView::OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (msg == WM_MBX_WRITE_BODY_BACKTAB) {
        if (CMailWriteFrame* frame = Frame())
            PostWindowMessage(frame, WM_MBX_WRITE_BODY_BACKTAB, wParam, lParam);
    }
    return 0;
}

bool CMailWriteView::HandleDrag(QEvent* e)
{
    // Qt derives the drag-enter and drag-move events from QDropEvent, so one cast serves the three
    // event types that eventFilter lets through. Other event types must not be passed in.
    auto* drag = static_cast<QDropEvent*>(e);
    const QMimeData* data = drag->mimeData();
    const QStringList files = localFiles(data);
    const bool messages = data && data->hasFormat(QLatin1String(MessageDrag::kFormat));
    if (files.isEmpty() && !messages)
        return false; // text: the editor's own drop
    if (e->type() == QEvent::Drop) {
        if (!files.isEmpty())
            if (CMailWriteFrame* frame = Frame()) {
                // The frame gets a modifiable list of its own, because files is const and is
                // tested again below.
                QStringList copy = files;
                SendWindowMessage(frame, WM_MBX_WRITE_DROPFILES, 0, reinterpret_cast<std::intptr_t>(&copy));
            }
        // Dragged messages are taken and nothing is done with them.
        drag->setDropAction(files.isEmpty() ? Qt::IgnoreAction : Qt::CopyAction);
        // accept() keeps the action set just before it, whereas acceptProposedAction() would
        // replace it.
        drag->accept();
        return true;
    }
    // While hovering, files show as a copy and messages as a move, or a copy with Ctrl held. The
    // drop itself reports IgnoreAction for messages alone, so the drag source is not told that a
    // move took place.
    if (!files.isEmpty())
        drag->setDropAction(Qt::CopyAction);
    else
        drag->setDropAction((drag->modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
    drag->accept();
    return true;
}

bool CMailWriteView::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_body->viewport()) {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            // Returning true keeps the event from the editor, which would otherwise handle the
            // dragged files itself.
            if (HandleDrag(e))
                return true;
            break;
        default:
            break;
        }
    }
    return CBaseView::eventFilter(watched, e);
}
