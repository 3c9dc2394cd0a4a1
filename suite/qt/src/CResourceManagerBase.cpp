/*
 * Tells whether the primary screen has a colour depth of 8 bits or less, with an atomic override
 * that can stand in for the measured depth.
 */
#include "suite/CResourceManagerBase.h"

#include <QGuiApplication>
#include <QScreen>
#include <atomic>

namespace {
// Zero means no override, so setting 0 returns to the real screen.
std::atomic<int> g_testDepth{0};
}

bool CResourceManagerBase::IsLowColorResolution()
{
    int depth = g_testDepth.load();
    if (depth == 0) {
        // The cast yields null without an application or with a plain QCoreApplication, where
        // there is no screen to ask.
        const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                    ? QGuiApplication::primaryScreen()
                                    : nullptr;
        if (!screen)
            return false;
        depth = screen->depth();
    }
    return depth > 0 && depth <= 8;
}

void CResourceManagerBase::SetScreenDepthForTesting(int depth)
{
    g_testDepth.store(depth);
}
