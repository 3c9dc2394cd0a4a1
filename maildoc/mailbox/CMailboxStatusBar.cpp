/*
 * Keeps three panes and two overlaid buttons in step with the mail engine. Refresh calls read the
 * folder counts or the communicator's state, write a pane's text and set the two button flags;
 * PlaceButtons alone turns those flags into positions on pane 2 or off-screen. An event filter
 * repeats the layout when the bar is resized and moves the buttons when the pane shifts. The
 * counts written last are cached, so repeated refreshes cost little.
 */
#include "maildoc/mailbox/CMailboxStatusBar.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/comm/TextFormat.h"
#include "maileng/CMailCommunicator.h"
#include "maileng/CMailFolderTree.h"
#include "suite/CBaseDocument.h"
#include "suite/CBaseMDIChildWnd.h"
#include "suite/CCustomStatusBar.h"
#include "suite/CStringTable.h"
#include "suite/CVButton.h"

#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLayout>

namespace {
constexpr std::uint32_t kCountIndicator = 7701;
constexpr std::uint32_t kLineIndicator = 7702;
constexpr std::uint32_t kButtonIndicator = 7703;
constexpr std::uint32_t kCountText = 7698;
constexpr std::uint32_t kCancelCaption = 7699;
constexpr std::uint32_t kResultsCaption = 7750;
constexpr std::uint32_t kNoCount = 0xFFFFFFFFu;
} // namespace

// The order matters: indicators first, since the later calls address panes by index; then the
// buttons, because Relayout measures the Cancel button's font and moves both buttons; the event
// filters last, so no resize can reach button pointers that are not yet set.
CMailboxStatusBar::CMailboxStatusBar(CBaseMDIChildWnd* frame)
    : QObject(frame), m_frame(frame), m_bar(frame->CreateCustomStatusBar())
{
    using SB = CCustomStatusBar;
    m_bar->SetIndicators({kCountIndicator, kLineIndicator, kButtonIndicator});
    m_bar->SetPaneInfo(kCountPane, kCountIndicator, m_bar->GetPaneStyle(kCountPane) & ~SB::SBPS_NOBORDERS,
                       m_bar->GetPaneWidth(kCountPane));
    m_bar->SetPaneInfo(kCommunicationPane, kLineIndicator,
                       m_bar->GetPaneStyle(kCommunicationPane) | SB::SBPS_STRETCH, 100);
    m_bar->SetPaneInfo(kButtonPane, kButtonIndicator, m_bar->GetPaneStyle(kButtonPane), 15);

    const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Both buttons stay visible as widgets for their whole life. Hiding one means parking it at
    // kOffScreen, so only its geometry ever changes.
    auto makeButton = [this, &font](std::uint32_t caption, std::uint32_t command) {
        auto* b = new CVButton(CStringTable::Load(caption), m_bar, command);
        b->setFont(font);
        // A click on a status bar button must not take the keyboard focus from the pane the user
        // is working in.
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(kOffScreen);
        b->show();
        connect(b, &CVButton::commandClicked, this, [this](std::uint32_t id) { m_frame->OnCommand(id); });
        return b;
    };
    m_cancel = makeButton(kCancelCaption, kCancelCommand);
    m_results = makeButton(kResultsCaption, kResultsCommand);

    Relayout();
    // Relayout passes a pane's current style back when it sets pane 1, so this flag survives later
    // layouts.
    for (int i = 0; i < m_bar->GetCount(); ++i)
        m_bar->SetPaneStyle(i, m_bar->GetPaneStyle(i) | SB::SBPS_OWNERDRAW);
    m_bar->SetPaneAccessibleInfo(
        kCountPane, QStringLiteral("Messages"),
        QStringLiteral("How many messages the folder holds, how many are unread and selected"));
    m_bar->SetPaneAccessibleInfo(kCommunicationPane, QStringLiteral("Mail transfer"),
                                 QStringLiteral("What checking and sending mail are doing now"));
    m_bar->SetPaneAccessibleInfo(kButtonPane, QStringLiteral("Transfer buttons"),
                                 QStringLiteral("Cancel the transfer or show its results"));

    // The pane's place changes after the bar's layout runs, which is later than the bar's own
    // resize: the buttons follow the pane itself.
    m_bar->installEventFilter(this);
    if (QLabel* pane = m_bar->GetPaneWidget(kButtonPane)) {
        pane->installEventFilter(this);
        // A widget gets no Move event when only its parent moves, so the row holding the pane is
        // watched too. If that parent is the bar itself, the filter above already covers it.
        if (pane->parentWidget() && pane->parentWidget() != m_bar)
            pane->parentWidget()->installEventFilter(this);
    }
    // A menu or toolbar prompt covers the panes; a button left over it would sit on the prompt.
    connect(m_bar, &QStatusBar::messageChanged, this, [this] { PlaceButtons(); });
}

int CMailboxStatusBar::CancelTextWidth() const
{
    // Only the Cancel caption is measured; the Results button takes the same pane rectangle.
    return QFontMetrics(m_cancel->font())
        .boundingRect(QRect(), Qt::TextSingleLine, CStringTable::Load(kCancelCaption))
        .width();
}

void CMailboxStatusBar::Relayout()
{
    // Setting widths and activating layouts can resize the bar, which comes back here through
    // eventFilter. The nested call returns at once and the outer one finishes the work.
    if (m_relaying)
        return;
    m_relaying = true;
    using SB = CCustomStatusBar;
    m_bar->SetPaneWidth(kButtonPane, CancelTextWidth());
    m_bar->SetPaneInfo(kCommunicationPane, m_bar->GetItemID(kCommunicationPane),
                       m_bar->GetPaneStyle(kCommunicationPane) | SB::SBPS_STRETCH, 0);
    m_bar->SetPaneWidth(kCountPane, kCountPaneWidth);
    // Settle the panes now, so the button lands on where pane 2 is, not where it was.
    if (QLabel* pane = m_bar->GetPaneWidget(kButtonPane)) {
        if (m_bar->layout())
            m_bar->layout()->activate();
        if (QWidget* row = pane->parentWidget(); row && row->layout())
            row->layout()->activate();
    }
    PlaceButtons();
    m_relaying = false;
}

// The flags are left alone while a prompt covers the bar, so a button that was shown returns to
// its place when the prompt is cleared. Should both flags be set, Cancel is the one raised on top.
void CMailboxStatusBar::PlaceButtons()
{
    const bool prompt = !m_bar->currentMessage().isEmpty();
    const QRect pane = m_bar->GetItemRect(kButtonPane);
    m_cancel->setGeometry(m_cancelShown && !prompt ? pane : kOffScreen);
    m_results->setGeometry(m_resultsShown && !prompt ? pane : kOffScreen);
    if (m_cancelShown)
        m_cancel->raise();
    else if (m_resultsShown)
        m_results->raise();
}

void CMailboxStatusBar::ShowCancelButton(bool show)
{
    // The communication line is refreshed repeatedly with the same answer; an unchanged flag needs
    // no new placement.
    if (m_cancelShown == show)
        return;
    m_cancelShown = show;
    PlaceButtons();
}

void CMailboxStatusBar::ShowResultsButton(bool show)
{
    if (m_resultsShown == show)
        return;
    m_resultsShown = show;
    PlaceButtons();
}

// A bar resize needs the full layout; a change of the pane or its row needs only new button
// positions, as recomputing widths from there could trigger itself. Events are observed, not
// consumed.
bool CMailboxStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    if (watched == m_bar) {
        if (t == QEvent::Resize)
            Relayout();
    } else if (t == QEvent::Resize || t == QEvent::Move || t == QEvent::Show) {
        PlaceButtons();
    }
    return QObject::eventFilter(watched, event);
}

void CMailboxStatusBar::ResetCountCache()
{
    // Zero is a real count, so the all-ones value stands for "nothing written". An empty folder's
    // 0, 0, 0 therefore still differs from the cache and is shown.
    m_lastTotal = m_lastUnread = m_lastSelected = kNoCount;
}

void CMailboxStatusBar::RefreshCounts(FolderID folder, std::uint32_t selected)
{
    if (folder == INVALID_FOLDER_ID) {
        // The pane has already been blanked, or nothing was ever written to it.
        if (m_lastTotal == kNoCount && m_lastUnread == kNoCount && m_lastSelected == kNoCount)
            return;
        m_bar->SetPaneText(kCountPane, QString(), false);
        m_bar->Redraw();
        ResetCountCache();
        return;
    }
    // Without a folder tree these zeros are what the pane shows.
    std::uint32_t total = 0;
    std::uint32_t unread = 0;
    if (const CMailFolderTree* tree = GetMailFolderTree())
        (void)tree->GetMessageCounts(folder, total, unread); // a folder being removed counts 0
    // The folder itself is not compared, since equal numbers give equal text. After 120, 7, 1,
    // selecting a second message gives 120, 7, 2 and is written.
    if (total == m_lastTotal && unread == m_lastUnread && selected == m_lastSelected)
        return;
    m_bar->SetPaneText(kCountPane, FormatString(kCountText, {total, unread, selected}), false);
    m_bar->Redraw();
    m_lastTotal = total;
    m_lastUnread = unread;
    m_lastSelected = selected;
}

EProgressTimer CMailboxStatusBar::RefreshCommunicationLine()
{
    CMailCommunicator* comm = m_comm ? m_comm : GetMailCommunicator();
    if (!comm)
        return ShowCommunicationLine(TCommProgress{}, nullptr);
    // One snapshot decides both the progress text and whether the last report is fetched, so an
    // old summary is not passed on while the state is anything but idle.
    const TCommProgress progress = TCommProgress::Read(*comm);
    return ShowCommunicationLine(progress,
                                 progress.state == CS_IDLE ? comm->GetLastCommunicationStatus() : nullptr);
}

EProgressTimer CMailboxStatusBar::ShowCommunicationLine(const TCommProgress& progress,
                                                        const TLastCommunicationStatus* last)
{
    const TProgressText p = CommunicationTexts::Progress(progress);
    if (p.communicating) {
        // Results is parked before Cancel appears, so the two do not share the pane even briefly.
        ShowResultsButton(false);
        m_bar->SetPaneText(kCommunicationPane, p.text);
        ShowCancelButton(true);
        return p.timer;
    }
    // With no report, a default summary supplies both the text and the Results flag, and the timer
    // is stopped either way.
    ShowCancelButton(false);
    const TSummaryText s = last ? CommunicationTexts::Summary(*last) : TSummaryText{};
    m_bar->SetPaneText(kCommunicationPane, s.text);
    ShowResultsButton(s.showResults);
    return EProgressTimer::Stop;
}
