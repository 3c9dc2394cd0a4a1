#pragma once
// The OAuth2 providers the program knows: endpoints and scopes from the providers file shipped with
// the program, overridden field by field by the user's own ConfigHome()/oauth-providers.conf.
// Client ids are settings a distributor writes into the shipped file or a user into theirs (or on
// the account); the program has none built in, and no client secret is ever read from these files.
// Qt-free.

#include "config/CMailServer.h"

#include <string>
#include <vector>

struct TOAuthProvider
{
    std::string name;         // the section name, as accounts refer to it
    std::string title;        // shown to the user
    std::string authorizeUrl; // the authorization endpoint
    std::string tokenUrl;     // the token endpoint
    std::string scopes;       // space-separated
    std::string clientId;     // empty until a distributor or user sets one
    std::string domains;      // space-separated mail domains the provider serves (set-up from an address)
    std::string pop3;         // its POP3 server as host:port:tls|starttls (set-up from an address)
    std::string smtp;         // its SMTP server, the same way
};

namespace OAuthProviders {
// Every provider of both files, shipped order first. Unreadable files count as empty.
std::vector<TOAuthProvider> All();
// False when neither file names it.
bool Find(const std::string& name, TOAuthProvider& out);
// The shipped file in use (next to the program: ../share/vantoric/oauth-providers.conf, else each
// $XDG_DATA_DIRS/vantoric/oauth-providers.conf); empty when none is found.
std::string ShippedFile();
// The user's own file.
std::string UserFile();

// What an account signs in with: its provider's entry with the account's own settings laid over
// it. False with a sentence for the user when the provider is unknown or something needed (an
// endpoint, the client id) is missing; the token endpoint must be https, or http on the loopback
// address only (a local server of the user's own).
bool ForAccount(const CMailServer& account, TOAuthProvider& out, std::string& error);
} // namespace OAuthProviders
