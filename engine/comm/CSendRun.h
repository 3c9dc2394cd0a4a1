#pragma once
// The send part of one communication: every waiting Outbox message over one SMTP session.
// Communication thread only.

#include "config/CMailServer.h"
#include "maileng/CMailCommunicator.h"

#include <string>

class ICommStore;
class IRunHost;

class CSendRun
{
public:
    // server: a copy of the profile's outgoing server (its session password may be set);
    // sender: the envelope sender (the user's own address).
    CSendRun(IRunHost& host, ICommStore& store, const std::string& profile, CMailServer server,
             std::string sender);

    // The profile's send lock file (CProfileLock), held for the whole run so that a second
    // program cannot send the same Outbox, and a store opened meanwhile knows that a locked
    // message is really in flight. Empty: no lock.
    void SetLockPath(std::string path) { m_lockPath = std::move(path); }

    // Fills the send fields of status. Returns normally also on failure (the error is in status).
    void Run(TLastCommunicationStatus& status);

    // The typed password when the server refused the stored one and the user gave another.
    const CMailServer& Server() const { return m_server; }
    bool PasswordChanged() const { return m_passwordChanged; }

private:
    IRunHost& m_host;
    ICommStore& m_store;
    std::string m_profile;
    CMailServer m_server;
    std::string m_sender;
    std::string m_lockPath;
    bool m_passwordChanged = false;
};
