#pragma once
// Entry points that record what the host calls, in order, and answer as the test sets them.

#include "host/src/MailDocApi.h"

#include <QPixmap>
#include <QStringList>
#include <functional>

namespace FakeComponent {
struct State
{
    QStringList calls;
    int canExit = 1, canChangeProfile = 1, canDisconnect = 1, loadNewProfileResult = 1;
    // Fills the toolbar answer; the default gives no buttons and fails.
    std::function<MBBOOL(MBBITMAP*, TMainToolBarButton*, int, int*, int*, int*, int*, int*)> toolbar;
};
State& S();
void Reset();
TMailDocApi Api();
} // namespace FakeComponent
