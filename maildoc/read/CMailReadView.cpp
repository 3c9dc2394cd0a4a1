/*
 * Shows the message body in one of two displays, HTML or plain text. Both are created up front and
 * live as long as the view; m_current names the one on screen, and the other is parked far
 * outside. OnInitialUpdate picks the display by body type and loads the file the frame got from
 * the engine, so the frame must have opened the message before.
 */
#include "maildoc/read/CMailReadView.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/display/CHTMLBodyDisplay.h"
#include "maildoc/display/CRichEditBodyDisplay.h"
#include "maildoc/display/RemoteContent.h"
#include "maildoc/read/CMailReadDoc.h"
#include "maildoc/read/CMailReadFrame.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"

namespace {
// Hidden displays wait outside the view, keeping their size, so showing one is only a move.
const QPoint kHiddenPos(-10000, -10000);
} // namespace

CMailReadView::CMailReadView(CBaseDocument* doc, QWidget* parent)
    : CBaseView(doc, parent), m_html(new CHTMLBodyDisplay(this, this)),
      m_plain(new CRichEditBodyDisplay(this, this))
{
    m_html->setProperty("controlId", kHTMLDisplayId);
    m_plain->setProperty("controlId", kPlainDisplayId);
    // Tab leaves the text for the other parts of the window instead of being typed.
    m_plain->setTabChangesFocus(true);
    HideDisplay(m_html);
    HideDisplay(m_plain);
}

CMailReadView::~CMailReadView() = default;

void CMailReadView::HideDisplay(CBodyDisplay* display)
{
    display->GetDisplayWnd()->move(kHiddenPos);
}

// Asking for the current display again changes nothing, not even its content. A real switch parks
// the old one, then empties the new one before moving it into view, so that no earlier text
// flashes up.
void CMailReadView::Use(CBodyDisplay* display)
{
    if (m_current == display)
        return;
    if (m_current)
        HideDisplay(m_current);
    display->GetDisplayWnd()->show();
    m_current = display;
    m_current->ShowEmpty();
    m_current->GetDisplayWnd()->setGeometry(rect());
}

void CMailReadView::UseHTMLDisplay()
{
    Use(m_html);
}

void CMailReadView::UsePlainDisplay()
{
    Use(m_plain);
}

void CMailReadView::OnInitialUpdate()
{
    auto* doc = qobject_cast<CMailReadDoc*>(GetDocument());
    const CMessageInfo* record = doc ? doc->GetRecord() : nullptr;
    const std::uint32_t type =
        record && GetMessageMgr()
            ? GetMessageMgr()->GetMessageBodyType(record->GetFolderID(), record->GetMessageID())
            : 0;
    RemoteContent::SetDisplayMessage(*m_html, record);
    // Type 0, used when there is no record or engine, falls to the plain display like other types
    // that are not 1.
    if (type == 1)
        UseHTMLDisplay();
    else
        UsePlainDisplay();
    m_current->GetDisplayWnd()->setGeometry(rect());
    QString path;
    // The frame need not be the direct parent, so the search climbs until a frame yields a path;
    // without one the display stays empty.
    for (QObject* p = parent(); p && path.isEmpty(); p = p->parent())
        if (auto* frame = qobject_cast<CMailReadFrame*>(p))
            path = frame->GetBodyFile();
    if (!path.isEmpty())
        m_current->ShowFile(path);
}

void CMailReadView::resizeEvent(QResizeEvent* e)
{
    CBaseView::resizeEvent(e);
    // Only the visible display follows the size; Use fits the other when it is switched in.
    if (m_current)
        m_current->GetDisplayWnd()->setGeometry(rect());
}

std::intptr_t CMailReadView::OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t)
{
    if (msg != WM_COMMAND)
        return 0;
    if (wParam == ID_BODY_COPY)
        Copy();
    else if (wParam == ID_BODY_SELECT_ALL)
        SelectAll();
    return 0;
}
