#pragma once
// Finding an account's servers from its address, in this order, stopping at the first that
// answers: the domain's autoconfig document (client-config v1.1, over https only), DNS SRV records
// (RFC 6186 and 8314), the providers file's table, then probing the usual host names with CAPA and
// EHLO only (no login). Encrypted choices come first; a plain-text server is only offered marked so
// (plainText), for the user to accept explicitly. Nothing found never downgrades: a document that
// offers only plain text where SRV offers TLS loses to SRV. Blocks on the network: not the UI thread.

#include "config/CMailServer.h"
#include "engine/net/CancelToken.h"

#include <string>
#include <vector>

struct TFoundServer
{
    std::string host;
    int port = 0;
    EServerSecurity security = SEC_TLS;
    std::string user; // placeholders filled in; empty: the address
    bool oauth2 = false;
    bool found() const { return !host.empty(); }
};

struct TDiscovery
{
    std::string source; // "autoconfig", "dns", "table" or "probe"
    TFoundServer pop3;
    TFoundServer smtp;
    std::string provider;           // the providers file's entry for an OAuth2 provider, when known
    bool plainText = false;         // a server found speaks plain text only
    std::vector<std::string> notes; // what was tried and refused, for the user
};

// False with a sentence for the user when the address is not one, or nothing was found.
bool DiscoverAccount(const std::string& address, const CCancelToken& cancel, TDiscovery& out,
                     std::string& error);

// The servers of one client-config v1.1 document (the first POP3 incoming and SMTP outgoing server of
// each kind, encrypted ones first). False when it names neither.
bool ParseAutoconfig(const std::string& xml, const std::string& address, TDiscovery& out);
