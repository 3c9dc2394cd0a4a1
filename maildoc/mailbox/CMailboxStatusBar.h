#pragma once
// The mailbox window's status bar: the message counts of the folder shown (pane 0), the
// communication line (pane 1: progress, then the summary) and pane 2, over which either the Cancel
// button (during a communication) or the Results button (after it) sits. The frame creates it
// while it builds itself and calls it from its timers and notifications. User-interface thread.

#include "maildoc/comm/CommunicationTexts.h"
#include "maileng/Types.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <cstdint>

class CBaseMDIChildWnd;
class CCustomStatusBar;
class CMailCommunicator;
class CVButton;
class QEvent;

class CMailboxStatusBar : public QObject
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kCancelCommand = 1060;
    static constexpr std::uint32_t kResultsCommand = 1061;
    static constexpr int kCountPane = 0;
    static constexpr int kCommunicationPane = 1;
    static constexpr int kButtonPane = 2;
    static constexpr int kCountPaneWidth = 250;
    // Where a hidden button waits.
    static constexpr QRect kOffScreen{QPoint(-10000, -10000), QPoint(-9900, -9900)};

    // Creates the frame's status bar (CBaseMDIChildWnd::CreateCustomStatusBar), its three panes and
    // the two hidden buttons, and lays them out. A button press reaches frame->OnCommand with its
    // command (1060 Cancel, 1061 Results). The object belongs to the frame.
    explicit CMailboxStatusBar(CBaseMDIChildWnd* frame);

    CCustomStatusBar* GetStatusBar() const { return m_bar; }
    CVButton* GetCancelButton() const { return m_cancel; }
    CVButton* GetResultsButton() const { return m_results; }

    // Pane widths and button places. Runs by itself whenever the bar or its panes change size; the
    // frame may call it on its own size changes too.
    void Relayout();

    void ShowCancelButton(bool show);
    void ShowResultsButton(bool show);
    bool IsCancelShown() const { return m_cancelShown; }
    bool IsResultsShown() const { return m_resultsShown; }

    // Pane 0 for the folder the list shows (INVALID_FOLDER_ID: none) and the list's selected
    // count; counts from GetMailFolderTree(). Nothing is written or redrawn when the counts are
    // those written last.
    void RefreshCounts(FolderID folder, std::uint32_t selected);
    // Forgets the counts written last, so the next refresh writes.
    void ResetCountCache();

    // Pane 1 and the buttons from the communicator's state (GetMailCommunicator() unless set):
    // progress and Cancel while it communicates, else the summary of its last report, with Results
    // when there is one. Returns what the frame does with its progress timer (668).
    EProgressTimer RefreshCommunicationLine();
    // The same from a given state and report (null: none yet).
    EProgressTimer ShowCommunicationLine(const TCommProgress& progress, const TLastCommunicationStatus* last);
    void SetCommunicator(CMailCommunicator* comm) { m_comm = comm; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int CancelTextWidth() const;
    void PlaceButtons();

    CBaseMDIChildWnd* m_frame;
    CCustomStatusBar* m_bar;
    CVButton* m_cancel;
    CVButton* m_results;
    bool m_cancelShown = false;
    bool m_resultsShown = false;
    bool m_relaying = false;
    std::uint32_t m_lastTotal = 0xFFFFFFFFu;
    std::uint32_t m_lastUnread = 0xFFFFFFFFu;
    std::uint32_t m_lastSelected = 0xFFFFFFFFu;
    CMailCommunicator* m_comm = nullptr;
};
