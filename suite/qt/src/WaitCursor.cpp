#include "suite/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
int g_waits = 0;
int g_pauses = 0;
// The one override cursor this class pushed, if any: waits and pauses never stack entries of
// their own, so taking it away cannot pop somebody else's.
bool g_shown = false;

void update()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    const bool want = g_waits > 0 && g_pauses == 0;
    if (want && !g_shown)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else if (!want && g_shown)
        QGuiApplication::restoreOverrideCursor();
    g_shown = want;
}
} // namespace

CWaitCursor::CWaitCursor()
{
    Begin();
}
CWaitCursor::~CWaitCursor()
{
    End();
}

void CWaitCursor::Begin()
{
    ++g_waits;
    update();
}

void CWaitCursor::End()
{
    if (g_waits > 0)
        --g_waits;
    update();
}

CWaitCursor::CPause::CPause()
{
    ++g_pauses;
    update();
}

CWaitCursor::CPause::~CPause()
{
    --g_pauses;
    update();
}

bool CWaitCursor::IsShown()
{
    return g_shown;
}
