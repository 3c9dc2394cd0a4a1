/*
 * Loads the optional override answers once, in the constructor; later calls only read them or ask
 * the system resolver. SRV records from either source go through one sort, so callers see the same
 * order and the same empty target for a "." record.
 */
#include "engine/setup/CLookup.h"

#include <algorithm>
#include <arpa/nameser.h>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <resolv.h>
#include <sstream>

CLookup::CLookup()
{
    const char* path = std::getenv("MAILENG_LOOKUP_OVERRIDE");
    if (path == nullptr || *path == '\0')
        return;
    // Set before the file is opened, so a file that cannot be read still turns DNS off and leaves
    // every name without records.
    m_overridden = true;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "srv") {
            std::string name;
            TSrvRecord r;
            // A line with a missing or non-numeric field is dropped whole.
            if (words >> name >> r.priority >> r.weight >> r.port >> r.target) {
                if (r.target == ".")
                    r.target.clear();
                else if (!r.target.empty() && r.target.back() == '.')
                    r.target.pop_back();
                m_srv.emplace_back(name, r);
            }
        } else if (kind == "connect") {
            std::string from, to;
            if (words >> from >> to)
                m_connect.emplace_back(from, to);
        } else if (kind == "ca") {
            words >> m_ca;
        }
    }
}

std::vector<TSrvRecord> CLookup::Srv(const std::string& name) const
{
    std::vector<TSrvRecord> out;
    if (m_overridden) {
        // The name must match exactly, including case.
        for (const auto& [n, r] : m_srv)
            if (n == name)
                out.push_back(r);
    } else {
        unsigned char answer[4096];
        // A failed query gives a negative length and ends like a name without records: an empty
        // list.
        const int len = res_query(name.c_str(), ns_c_in, ns_t_srv, answer, sizeof answer);
        ns_msg msg;
        if (len > 0 && ns_initparse(answer, len, &msg) == 0) {
            for (int i = 0; i < ns_msg_count(msg, ns_s_an); ++i) {
                ns_rr rr;
                // The answer section can also hold other types, such as CNAME. Seven bytes are
                // three 16-bit numbers plus the shortest possible name.
                if (ns_parserr(&msg, ns_s_an, i, &rr) != 0 || ns_rr_type(rr) != ns_t_srv ||
                    ns_rr_rdlen(rr) < 7)
                    continue;
                const unsigned char* d = ns_rr_rdata(rr);
                TSrvRecord r;
                // Numbers arrive high byte first: port bytes 3 and 225 give 3 * 256 + 225 = 993.
                r.priority = (d[0] << 8) | d[1];
                r.weight = (d[2] << 8) | d[3];
                r.port = (d[4] << 8) | d[5];
                char target[NS_MAXDNAME];
                if (dn_expand(ns_msg_base(msg), ns_msg_end(msg), d + 6, target, sizeof target) < 0)
                    continue;
                r.target = target;
                if (r.target == ".")
                    r.target.clear();
                out.push_back(r);
            }
        }
    }
    // Priority/weight pairs 10/5, 0/1, 10/20 come out as 0/1, 10/20, 10/5; full ties keep their
    // order.
    std::stable_sort(out.begin(), out.end(), [](const TSrvRecord& a, const TSrvRecord& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.weight > b.weight;
    });
    return out;
}

std::string CLookup::ConnectTo(const std::string& host, int port) const
{
    const std::string key = host + ":" + std::to_string(port);
    for (const auto& [from, to] : m_connect)
        if (from == key)
            return to;
    return {};
}
