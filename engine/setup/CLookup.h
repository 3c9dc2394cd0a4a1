#pragma once
// Name lookups for account set-up: DNS SRV records and where a host:port is reached. The system's
// resolver, unless MAILENG_LOOKUP_OVERRIDE names a file that answers instead (for tests and
// diagnosis only; nothing else reads it). Its lines:
//   srv NAME PRIORITY WEIGHT PORT TARGET     an SRV record (TARGET "." : the service is not offered)
//   connect HOST:PORT ADDRESS:PORT            where connections and fetches for HOST:PORT go
//   ca FILE                                   certificates trusted for the set-up's HTTPS fetches
// With the file set, the DNS is not asked at all: a name it does not list has no SRV records.
// Any thread.

#include <string>
#include <vector>

struct TSrvRecord
{
    int priority = 0;
    int weight = 0;
    int port = 0;
    std::string target; // without the trailing dot; empty for "."
};

class CLookup
{
public:
    // Reads the override file when the variable names one.
    CLookup();
    // SRV records of name, lowest priority first (then highest weight). Empty when none.
    std::vector<TSrvRecord> Srv(const std::string& name) const;
    // The ADDRESS:PORT an override sends host:port to; empty without one.
    std::string ConnectTo(const std::string& host, int port) const;
    // The extra CA file for HTTPS fetches; empty for the system's trust store only.
    const std::string& CaFile() const { return m_ca; }
    bool Overridden() const { return m_overridden; }

private:
    bool m_overridden = false;
    std::vector<std::pair<std::string, TSrvRecord>> m_srv;
    std::vector<std::pair<std::string, std::string>> m_connect;
    std::string m_ca;
};
