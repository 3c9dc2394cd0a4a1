#pragma once
// The component's exported entry points: plain C functions with undecorated names and 32-bit BOOL
// results (0 or 1). The host resolves them by name from libMailDoc.so and calls them on its UI thread.
//
// Handles crossing the boundary are Qt objects behind opaque pointers:
//   MBBITMAP  a QPixmap* allocated by the component; the host takes ownership and deletes it;
//   MBMENU    the host's QMenuBar*;
//   MBCMDUI   a CCmdUI* (suite) describing the menu entry or button being updated.

#include <stdint.h>

typedef int32_t MBBOOL;
typedef void* MBBITMAP;
typedef void* MBMENU;
typedef void* MBCMDUI;

// One main-toolbar button as the host receives it: five 32-bit fields.
typedef struct TMainToolBarButton
{
    int32_t imageIndex;
    int32_t commandId;
    int32_t textId;
    int32_t reserved; // not written: left as the host gave it
    int32_t visible;
} TMainToolBarButton;

#ifdef __cplusplus
extern "C" {
#endif

#if defined(MAILDOC_BUILDING)
#define MAILDOC_EXPORT __attribute__((visibility("default")))
#else
#define MAILDOC_EXPORT
#endif

MAILDOC_EXPORT MBBOOL InitializeDocComponent(void);
MAILDOC_EXPORT void LoadDocTemplate(void);
MAILDOC_EXPORT MBBOOL ShutdownDocComponent(void);
MAILDOC_EXPORT MBBOOL GetMainToolBarInfo(MBBITMAP* large1, MBBITMAP* large2, MBBITMAP* large3,
                                         MBBITMAP* small1, MBBITMAP* small2, MBBITMAP* small3,
                                         TMainToolBarButton* buttons, int capacity, int* count,
                                         int* largeWidth, int* largeHeight, int* smallWidth,
                                         int* smallHeight);
MAILDOC_EXPORT MBBOOL ModifyStaticMenu(MBMENU mainMenu);
MAILDOC_EXPORT MBBOOL RegisterDocComponent(void);
MAILDOC_EXPORT MBBOOL UnRegisterDocComponent(void);
MAILDOC_EXPORT MBBOOL ProcessCommandID(unsigned int id);
MAILDOC_EXPORT MBBOOL UpdateCommandUIComponent(MBCMDUI ui, unsigned int id);
MAILDOC_EXPORT MBBOOL ProcessCommandLineArgument(const char* argument);
MAILDOC_EXPORT MBBOOL HandleDDECommand(const char* command);
MAILDOC_EXPORT MBBOOL OpenMailDocument(const char* to, const char* subject, const char* body);
MAILDOC_EXPORT MBBOOL SetDefaultMail(const char* programPath);
MAILDOC_EXPORT MBBOOL CanExitApplication(void);
MAILDOC_EXPORT MBBOOL CanChangeProfile(void);
MAILDOC_EXPORT int LoadNewProfile(const char* profileName);
MAILDOC_EXPORT MBBOOL CanDisconnectFromNetwork(void);
MAILDOC_EXPORT MBBOOL StopCurrentNetActivity(void);
MAILDOC_EXPORT void ConnectionEstablished(void);
MAILDOC_EXPORT void ConnectionVerified(void);
MAILDOC_EXPORT void ConnectionTerminated(void);
MAILDOC_EXPORT int NotifyCfgChange(void);

#ifdef __cplusplus
}
#endif

// The names, for a host that resolves them (and a test that checks all 22 are there).
#define MAILDOC_EXPORT_NAMES                                                                                 \
    "InitializeDocComponent", "LoadDocTemplate", "ShutdownDocComponent", "GetMainToolBarInfo",               \
        "ModifyStaticMenu", "RegisterDocComponent", "UnRegisterDocComponent", "ProcessCommandID",            \
        "UpdateCommandUIComponent", "ProcessCommandLineArgument", "HandleDDECommand", "OpenMailDocument",    \
        "SetDefaultMail", "CanExitApplication", "CanChangeProfile", "LoadNewProfile",                        \
        "CanDisconnectFromNetwork", "StopCurrentNetActivity", "ConnectionEstablished", "ConnectionVerified", \
        "ConnectionTerminated", "NotifyCfgChange"
