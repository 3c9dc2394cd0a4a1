#include "comm/CSendRun.h"

#include "comm/ICommStore.h"
#include "comm/RunHost.h"

CSendRun::CSendRun(IRunHost& host, ICommStore& store, const std::string& profile, CMailServer server,
                   std::string sender)
    : m_host(host), m_store(store), m_profile(profile), m_server(std::move(server)), m_sender(std::move(sender))
{
}

void CSendRun::Run(TLastCommunicationStatus& status)
{
    status.sendServer = m_server.GetIncomingServer();
    status.sendAccountName = m_server.GetAccountName();
    if (m_store.OutboxWaiting().empty()) {
        status.sendSkippedQuietly = 1;
        return;
    }
    status.sendPerformed = 1;
    status.sendError = SE_ERROR;
}
