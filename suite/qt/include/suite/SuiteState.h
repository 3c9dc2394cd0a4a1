#pragma once
// Suite-wide state that every part of the suite may ask about.

// The suite's "Work Offline" switch. Persisted in the suite's configuration folder (it outlives the
// session, as the user set it), so it is read from the file on every call. User-interface thread.
bool GetOfflineMode();
// False when the setting cannot be written.
bool SetOfflineMode(bool offline);

// True while the host application runs (the host sets it at start and clears it at exit); a
// component loaded by anything else (a test, a tool) sees false. Any thread.
bool IsSandboxRunning();
void SetSandboxRunning(bool running);
