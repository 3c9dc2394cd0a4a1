#pragma once
// The receive part of one communication: each incoming account in turn over POP3.
// Communication thread only.

#include "config/CMailServer.h"
#include "maileng/CMailCommunicator.h"

#include <string>
#include <vector>

class ICommStore;
class IRunHost;

struct TReceiveOptions
{
    bool checkOnly = false;     // count new mail, leave it on the server
    bool liftSizeLimit = false; // download messages above the account's limit too
    bool largeOnly = false;     // with liftSizeLimit: only the messages above the limit
};

class CReceiveRun
{
public:
    CReceiveRun(IRunHost& host, ICommStore& store, const std::string& profile, std::string lockPath,
                std::vector<CMailServer> servers, TReceiveOptions options);

    // Fills the receive fields and one server record per account of status.
    void Run(TLastCommunicationStatus& status);

private:
    void ReceiveFrom(CMailServer& server, TServerCommunicationStatus& rec);
    bool Session(CMailServer& server, TServerCommunicationStatus& rec, bool allowPipelining);
    bool FallBack(class CPop3Client& pop);

    IRunHost& m_host;
    ICommStore& m_store;
    std::string m_profile;
    std::string m_lockPath;
    std::vector<CMailServer> m_servers;
    TReceiveOptions m_options;
};
