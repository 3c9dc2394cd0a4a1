#include "comm/CReceiveRun.h"

#include "comm/ICommStore.h"
#include "comm/RunHost.h"

CReceiveRun::CReceiveRun(IRunHost& host, ICommStore& store, const std::string& profile, std::string lockPath,
                         std::vector<CMailServer> servers, TReceiveOptions options)
    : m_host(host), m_store(store), m_profile(profile), m_lockPath(std::move(lockPath)),
      m_servers(std::move(servers)), m_options(options)
{
}

void CReceiveRun::Run(TLastCommunicationStatus& status)
{
    status.receivePerformed = 1;
    status.checkOnly = m_options.checkOnly ? 1 : 0;
    for (CMailServer& s : m_servers) {
        TServerCommunicationStatus rec;
        rec.server = s.GetIncomingServer();
        rec.port = static_cast<std::uint32_t>(s.GetPortNumber());
        rec.account = s.GetUserName();
        rec.accountName = s.GetAccountName();
        ReceiveFrom(s, rec);
        status.servers.push_back(std::move(rec));
    }
}

void CReceiveRun::ReceiveFrom(CMailServer&, TServerCommunicationStatus& rec) { rec.error = RE_SESSION; }
