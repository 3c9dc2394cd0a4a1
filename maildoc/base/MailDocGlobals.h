#pragma once
// The component-wide objects and their getters. None of the getters checks that the profile is
// open: only the host entry points can run before a successful open, and they check first.

#include <cstdint>

class CMailEngine;
class CMail;
class CMailFolderTree;
class CMessageMgr;
class CMailCommunicator;
class CPersonList;

CMailEngine& GetMailEngine();
CMail* GetMailProfile();
CMailFolderTree* GetMailFolderTree();
CMessageMgr* GetMessageMgr();
CMailCommunicator* GetMailCommunicator();
CPersonList* GetAddressBook();
CPersonList* GetBlockedSenderList();

// The engine reads the open profile's settings again, and the open mailbox follows them (a profile
// that cannot be read keeps the settings it had).
void ReloadMailSettings();

// The registered messages between the component and the host.
std::uint32_t WM_HX_CONNECT_REQUEST();
std::uint32_t WM_HX_CONNECT_STATUS();
std::uint32_t WM_HX_SHOW_SANDBOX_TOOLBAR();

// The component library's own path (for registration and icons).
const char* GetComponentLibraryPath();
