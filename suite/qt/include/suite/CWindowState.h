#pragma once
// Remembers where a window was: its normal rectangle and whether it was maximized or minimized, as
// integers in the signed-on profile's settings (CProfileReg), keys "<name>_X", "_Y", "_Width",
// "_Height" and "_Show" (0 normal, 1 minimized, 2 maximized) of a section. User-interface thread.

#include <QRect>
#include <QString>

class QWidget;

class CWindowState
{
public:
    enum EShow
    {
        kNormal = 0,
        kMinimized = 1,
        kMaximized = 2,
    };
    struct TPosition
    {
        QRect rect; // the normal (restored) rectangle, in the parent's coordinates for a child
        int show = kNormal;
    };

    // An empty profile means the signed-on one (CProfileReg::GetDefaultProfileName()).
    CWindowState(const QString& section, const QString& name, const QString& profile = {});

    // Writes the window's state. While it is maximized or minimized the rectangle last saved for
    // its normal state is kept when the toolkit cannot tell the normal one (child windows). False
    // when nothing could be written (nobody signed on).
    bool SaveWindowPosition(const QWidget* window) const;
    // The saved state; false when none is saved or it is unusable (an empty rectangle).
    bool GetWindowPosition(TPosition& out) const;
    // Moves and sizes the window to the saved rectangle, kept inside the area the window can be
    // seen in (the parent's rectangle for a child, the screen's free area for a top-level window),
    // so a rectangle saved on a larger or removed screen never leaves the window out of reach.
    // The show state is returned in *show and not applied. False when nothing usable is saved.
    bool GetWindowPosition(QWidget* window, int* show = nullptr) const;

    // The rectangle moved (and shrunk when needed) to lie inside area.
    static QRect FitInto(const QRect& rect, const QRect& area);

private:
    QString Key(const char* suffix) const;

    QString m_section;
    QString m_name;
    QString m_profile;
};
