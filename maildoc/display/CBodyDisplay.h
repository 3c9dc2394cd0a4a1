#pragma once
// The interface of the two body displays (HTML and plain text). Their owner keeps one of each,
// shows the one that fits the body type, and talks to it only through this interface. A display
// only shows files; it never reads the message store. User-interface thread.

#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>

class QMenu;
class QObject;
class QPoint;
class QWidget;

// The context menu's commands, sent as WM_COMMAND to the command window.
inline constexpr std::uint32_t ID_BODY_COPY = 6601;
inline constexpr std::uint32_t ID_BODY_SELECT_ALL = 6602;

class CBodyDisplay
{
public:
    // commandWnd receives the context menu's commands (an IMessageReceiver; not owned, may go first).
    explicit CBodyDisplay(QObject* commandWnd) : m_commandWnd(commandWnd) {}
    CBodyDisplay(const CBodyDisplay&) = delete;
    CBodyDisplay& operator=(const CBodyDisplay&) = delete;
    virtual ~CBodyDisplay() = default;

    // A file that cannot be opened shows the empty page (or text); nothing is reported.
    virtual void ShowFile(QString path) = 0;
    virtual void ShowLockedNotice() = 0;
    virtual void ShowEmpty() = 0;
    // Shows again what was shown last (a file again from disk).
    virtual void Refresh() = 0;
    virtual QWidget* GetDisplayWnd() = 0;
    virtual void FocusDisplay() = 0;
    virtual bool HasFocus() const = 0;
    virtual bool CanCut() const = 0;
    virtual void Cut() = 0;
    virtual bool CanCopy() const = 0;
    virtual void Copy() = 0;
    virtual bool CanPaste() const = 0;
    virtual void Paste() = 0;
    virtual bool CanSelectAll() const = 0;
    virtual void SelectAll() = 0;

    QObject* GetCommandWnd() const { return m_commandWnd; }

    // The shared context menu, built afresh each time so its states are current: "Copy" (6601)
    // greyed unless CanCopy(), "Select All" (6602) unless CanSelectAll(). Each action's data is its
    // command id; triggering one sends the command to the command window.
    std::unique_ptr<QMenu> CreateContextMenu();
    // Shows that menu at a screen position and waits for the choice.
    void TrackContextMenu(QWidget* parent, const QPoint& screenPos);

private:
    QPointer<QObject> m_commandWnd;
};
