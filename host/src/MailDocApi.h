#pragma once
// The component's 22 entry points as the host holds them: one function pointer each, resolved by
// name from the loaded library. Tests fill the table with their own functions to watch what the
// host calls and when.

#include "maildoc/shell/exports/MailDocExports.h"

#include <QStringList>

class QLibrary;

struct TMailDocApi
{
// NOLINTNEXTLINE(bugprone-macro-parentheses): name is a declarator, which parentheses would break
#define MB_HOST_API(name) decltype(&::name) name = nullptr;
    MB_HOST_API(InitializeDocComponent)
    MB_HOST_API(LoadDocTemplate)
    MB_HOST_API(ShutdownDocComponent)
    MB_HOST_API(GetMainToolBarInfo)
    MB_HOST_API(ModifyStaticMenu)
    MB_HOST_API(RegisterDocComponent)
    MB_HOST_API(UnRegisterDocComponent)
    MB_HOST_API(ProcessCommandID)
    MB_HOST_API(UpdateCommandUIComponent)
    MB_HOST_API(ProcessCommandLineArgument)
    MB_HOST_API(HandleDDECommand)
    MB_HOST_API(OpenMailDocument)
    MB_HOST_API(SetDefaultMail)
    MB_HOST_API(CanExitApplication)
    MB_HOST_API(CanChangeProfile)
    MB_HOST_API(LoadNewProfile)
    MB_HOST_API(CanDisconnectFromNetwork)
    MB_HOST_API(StopCurrentNetActivity)
    MB_HOST_API(ConnectionEstablished)
    MB_HOST_API(ConnectionVerified)
    MB_HOST_API(ConnectionTerminated)
    MB_HOST_API(NotifyCfgChange)
#undef MB_HOST_API

    // True when every entry point is set.
    bool IsComplete() const;
};

// Resolves every entry point by its undecorated name. Returns the names that the library lacks
// (empty when all 22 were found); the table then holds the ones that were found.
QStringList ResolveMailDocApi(QLibrary& library, TMailDocApi& api);

// The 22 names, in the order the component's header lists them.
QStringList MailDocExportNames();
