/*
 * Stores a window's rectangle and show state as integers in a profile section, under keys made of
 * the window's name and a suffix, and reads them back. Restoring shrinks and shifts the rectangle
 * to fit the screen or the parent widget. The show state is only handed out: the caller has to
 * apply it.
 */
#include "suite/CWindowState.h"

#include "suite/CProfileReg.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

CWindowState::CWindowState(const QString& section, const QString& name, const QString& profile)
    : m_section(section), m_name(name), m_profile(profile)
{
}

QString CWindowState::Key(const char* suffix) const
{
    return m_name + QLatin1String(suffix);
}

bool CWindowState::SaveWindowPosition(const QWidget* window) const
{
    if (!window)
        return false;
    CProfileReg reg(m_profile.isEmpty() ? CProfileReg::GetDefaultProfileName() : m_profile);
    const int show = window->isMinimized() ? kMinimized : window->isMaximized() ? kMaximized : kNormal;
    // A maximized or minimized window must not store its current geometry, or it would have no
    // normal size to return to.
    QRect rect = show == kNormal ? window->geometry() : window->normalGeometry();
    bool ok = reg.WriteProfileInt(m_section, Key("_Show"), show);
    if (rect.isValid()) {
        // The write stands before "&& ok", so an earlier failure does not skip the later values.
        ok = reg.WriteProfileInt(m_section, Key("_X"), rect.x()) && ok;
        ok = reg.WriteProfileInt(m_section, Key("_Y"), rect.y()) && ok;
        ok = reg.WriteProfileInt(m_section, Key("_Width"), rect.width()) && ok;
        ok = reg.WriteProfileInt(m_section, Key("_Height"), rect.height()) && ok;
    }
    return ok;
}

bool CWindowState::GetWindowPosition(TPosition& out) const
{
    CProfileReg reg(m_profile.isEmpty() ? CProfileReg::GetDefaultProfileName() : m_profile);
    const int w = reg.GetProfileInt(m_section, Key("_Width"), 0);
    const int h = reg.GetProfileInt(m_section, Key("_Height"), 0);
    // A missing size reads as 0, which is how a window that was never saved is told apart.
    if (w <= 0 || h <= 0)
        return false;
    out.rect =
        QRect(reg.GetProfileInt(m_section, Key("_X"), 0), reg.GetProfileInt(m_section, Key("_Y"), 0), w, h);
    const int show = reg.GetProfileInt(m_section, Key("_Show"), kNormal);
    out.show = show == kMinimized || show == kMaximized ? show : kNormal;
    return true;
}

bool CWindowState::GetWindowPosition(QWidget* window, int* show) const
{
    TPosition pos;
    if (!window || !GetWindowPosition(pos))
        return false;
    QRect area;
    if (window->isWindow()) {
        // The centre picks the screen; if it lies on none, as after a monitor was unplugged, the
        // primary screen is used.
        const QScreen* screen = QGuiApplication::screenAt(pos.rect.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            area = screen->availableGeometry();
    } else if (window->parentWidget()) {
        area = window->parentWidget()->rect();
    }
    window->setGeometry(area.isValid() ? FitInto(pos.rect, area) : pos.rect);
    if (show)
        *show = pos.show;
    return true;
}

QRect CWindowState::FitInto(const QRect& rect, const QRect& area)
{
    if (!area.isValid())
        return rect;
    // The size is bounded first, because std::clamp needs its upper limit not to fall below the
    // lower. In an area spanning 0 to 999, a rectangle 300 wide at 900 moves to 999 - 300 + 1 =
    // 700.
    QRect r(rect.topLeft(), rect.size().boundedTo(area.size()));
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
    return r;
}
