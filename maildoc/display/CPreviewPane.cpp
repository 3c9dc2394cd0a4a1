/*
 * Stacks a header bar over one of two body displays and passes file and notice calls to the
 * current one. Both displays are made once as children of the pane; Use parks one far outside and
 * brings the other in, and Layout sizes the bar and the current display. m_current is null until
 * the first Use, and calls made before that are dropped, not remembered.
 */
#include "maildoc/display/CPreviewPane.h"

#include "maildoc/display/CHTMLBodyDisplay.h"
#include "maildoc/display/CPreviewPaneHeaderBar.h"
#include "maildoc/display/CRichEditBodyDisplay.h"
#include "maildoc/display/RemoteContent.h"

#include <QApplication>
#include <QFontMetrics>
#include <QResizeEvent>

namespace {
// Far outside the pane: a hidden display keeps its size and its page.
const QPoint kHiddenAt(-10000, -10000);
} // namespace

CPreviewPane::CPreviewPane(CBaseDocument* doc, QWidget* parent) : CBaseView(doc, parent)
{
    setObjectName(QStringLiteral("PreviewPane"));
    // Two text lines and 8 pixels: a font height of 16 gives 40.
    m_headerHeight = 2 * QFontMetrics(QApplication::font()).height() + 8;

    m_headerBar = new CPreviewPaneHeaderBar(this);
    m_headerBar->setGeometry(0, 0, 0, m_headerHeight);

    m_htmlDisplay = new CHTMLBodyDisplay(this, this);
    m_htmlDisplay->setObjectName(QStringLiteral("PreviewHTMLDisplay"));
    m_htmlDisplay->setProperty("controlId", kHTMLDisplayId);
    m_htmlDisplay->setGeometry(0, m_headerHeight, 0, 0);
    HideDisplay(m_htmlDisplay);

    m_plainDisplay = new CRichEditBodyDisplay(this, this);
    m_plainDisplay->setObjectName(QStringLiteral("PreviewPlainDisplay"));
    m_plainDisplay->setProperty("controlId", kPlainDisplayId);
    m_plainDisplay->setGeometry(0, m_headerHeight, 0, 0);
    HideDisplay(m_plainDisplay);
}

CPreviewPane::~CPreviewPane() = default;

void CPreviewPane::HideDisplay(CBodyDisplay* display)
{
    QWidget* w = display->GetDisplayWnd();
    if (w->hasFocus() || w->isAncestorOf(QApplication::focusWidget()))
        w->clearFocus();
    w->move(kHiddenAt);
}

void CPreviewPane::SetHeader(const CMessageInfo* info)
{
    m_headerBar->SetMessage(info);
    // The HTML display is told of the message even while the plain one is current.
    RemoteContent::SetDisplayMessage(*m_htmlDisplay, info);
}

void CPreviewPane::ClearHeader()
{
    m_headerBar->Clear();
    RemoteContent::SetDisplayMessage(*m_htmlDisplay, nullptr);
}

void CPreviewPane::UseHTMLDisplay()
{
    Use(m_htmlDisplay, m_plainDisplay);
}
void CPreviewPane::UsePlainDisplay()
{
    Use(m_plainDisplay, m_htmlDisplay);
}

void CPreviewPane::Use(CBodyDisplay* display, CBodyDisplay* other)
{
    // Staying on a display keeps its content; without this test the empty page would replace it.
    if (m_current == display)
        return;
    HideDisplay(other);
    m_current = display;
    // The last message of this display must not flash up before the next file is shown.
    display->ShowEmpty();
    // The new current display still lies at the parking position, with the size it last had, until
    // this places it.
    Layout();
}

void CPreviewPane::Layout()
{
    // Only the current display is placed, so a resize does not bring the parked one back. In a
    // pane 30 high with a 40 high bar, the body's height is held at 0 instead of -10.
    const int cx = width();
    const int cy = height();
    m_headerBar->setGeometry(0, 0, cx, m_headerHeight);
    if (m_current)
        m_current->GetDisplayWnd()->setGeometry(0, m_headerHeight, cx, std::max(0, cy - m_headerHeight));
}

void CPreviewPane::resizeEvent(QResizeEvent* e)
{
    CBaseView::resizeEvent(e);
    Layout();
}

void CPreviewPane::ShowFile(const QString& path)
{
    if (m_current)
        m_current->ShowFile(path);
}
void CPreviewPane::ShowLockedNotice()
{
    if (m_current)
        m_current->ShowLockedNotice();
}
void CPreviewPane::ShowEmpty()
{
    if (m_current)
        m_current->ShowEmpty();
}
void CPreviewPane::Refresh()
{
    if (m_current)
        m_current->Refresh();
}

std::intptr_t CPreviewPane::OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t)
{
    // Returns 1 for a command handled here and 0 otherwise. The whole wParam is compared, so an id
    // with other bits set does not match.
    if (msg != WM_COMMAND)
        return 0;
    if (wParam == ID_BODY_COPY)
        Copy();
    else if (wParam == ID_BODY_SELECT_ALL)
        SelectAll();
    else
        return 0;
    return 1;
}
