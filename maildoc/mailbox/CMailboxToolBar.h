#pragma once
// The mailbox window's MDI menu ("&MailBox") and its twelve-button toolbar with the toolbar's
// three options: labels shown or not, toolbar shown or not, small or large images. The options are
// kept in the signed-on profile's settings beside the window's size, so the next mailbox window
// starts with them. Every entry (menu, buttons, the host's File and Edit entries that reach the
// window) goes to the frame's OnCommand and takes its state from the frame's OnUpdateCmdUI; the
// four option commands (6584 to 6587) come back here through the frame. UI thread only.

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CBaseMDIChildWnd;
class CVToolBar;
class QAction;
class QMenu;
class QTimer;

class CMailboxToolBar : public QObject
{
    Q_OBJECT
public:
    struct TButton
    {
        std::uint32_t command;
        std::uint32_t label;
    };
    static constexpr int kButtonCount = 12;
    static const std::array<TButton, kButtonCount>& Buttons();
    // The image strips (normal, hot, disabled) of each image size, as the bitmap table names them.
    static constexpr std::array<std::uint32_t, 3> kLargeStrips{6014, 6012, 6013};
    static constexpr std::array<std::uint32_t, 3> kSmallStrips{6039, 6037, 6038};
    static constexpr QSize kLargeButton{34, 26};
    static constexpr QSize kSmallButton{34, 16};

    // Builds the toolbar (the frame's CreateFrameToolBar), the MDI menu in the frame's menu bar and
    // the entries the host routes to the active window, and applies the stored options.
    explicit CMailboxToolBar(CBaseMDIChildWnd* frame);
    ~CMailboxToolBar() override;

    // 6584 to 6587: true when handled (the option changed, the toolbar followed, the choice is kept).
    bool OnCommand(std::uint32_t id);
    static bool IsOptionCommand(std::uint32_t id) { return id >= 6584 && id <= 6587; }

    // The toolbar's context menu: its entries come back through the frame's OnCommand.
    std::unique_ptr<QMenu> CreateContextMenu();

    // Asks the frame for the state of every menu entry and routed entry (the toolbar's buttons are
    // the frame's own updates). Runs by itself every 250 ms while the window shows, and as the menu
    // opens.
    void UpdateActions();

    bool LabelsShown() const { return m_labels; }
    bool SmallImages() const { return m_small; }
    bool ToolBarShown() const { return m_shown; }
    // The size every button has now (and the band's least child size).
    QSize GetButtonSize() const { return m_buttonSize; }

    CVToolBar* GetToolBar() const { return m_bar; }
    QMenu* GetMenu() const { return m_menu; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildMenu();
    void AddRoutedEntries();
    QAction* AddMenuEntry(QMenu* menu, const char* text, std::uint32_t id, const QKeySequence& keys = {});
    void Run(std::uint32_t id);
    // Picks the button size for the current pair of options and gives it to every button and to
    // the toolbar as its least size.
    void Relayout();
    void ReloadImages();
    void Save() const;

    CBaseMDIChildWnd* m_frame;
    CVToolBar* m_bar = nullptr;
    QMenu* m_menu = nullptr;
    std::vector<QPointer<QAction>> m_entries;
    QTimer* m_updateTimer;
    bool m_labels = true;
    bool m_small = false;
    bool m_shown = true;
    QSize m_buttonSize = kLargeButton;
};
