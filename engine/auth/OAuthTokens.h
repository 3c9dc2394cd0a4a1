#pragma once
// Getting and keeping OAuth2 tokens for an account. The refresh token lives only in the Secret
// Service (CMailServer::Get/SetOAuthRefreshToken); access tokens only in this process's memory,
// keyed by (profile, account name), until a minute before they expire.
// Calls block on the network and the keyring: communication thread or the tool's main thread.

#include "config/CMailServer.h"
#include "config/OAuthProviders.h"
#include "engine/auth/CLoopbackRedirect.h"
#include "engine/net/CancelToken.h"

#include <functional>
#include <string>

namespace OAuthTokens {

enum class EGet
{
    Ok,
    SignInNeeded, // no refresh token stored, or the provider refused it: only a new sign-in helps
    Failed,       // the provider could not be reached or answered nonsense; a later try may work
};

// The account's access token: the cached one while more than a minute of it is left (unless
// forceRefresh), else a fresh one from the token endpoint with the stored refresh token. A new
// refresh token the provider hands out replaces the stored one. error is for the Results line.
EGet AccessToken(const CMailServer& account, const std::string& profile, bool forceRefresh,
                 const CCancelToken& cancel, std::string& token, std::string& error);
// Drops the cached access token of one account (after a sign-in, or when the account goes).
void Forget(const std::string& profile, const std::string& account);

enum class ELogin
{
    LoggedIn,
    Refused,      // the server refused a freshly issued token too; error holds its words
    SignInNeeded, // see EGet
    Failed,       // the token endpoint or the session failed otherwise
};
// One login with a bearer token. attempt(token, refused) logs in once and tells whether the server
// refused the token (refused = true) or the session broke (refused = false). A refused cached
// token is refreshed and tried once more in the same session. error: the server's decoded words or
// the token endpoint's; set by the caller's attempt through failureText().
ELogin Login(const CMailServer& account, const std::string& profile, const CCancelToken& cancel,
             const std::function<bool(const std::string& token, bool& refused)>& attempt,
             const std::function<std::string()>& failureText, std::string& error);

// One interactive sign-in: Start listens and builds the authorization URL (state and PKCE S256);
// the caller opens it in a browser; Finish waits for the redirect, exchanges the code and stores
// the refresh token. Nothing is stored unless every step succeeded.
class CSignIn
{
public:
    // False with a sentence for the user (unknown provider, no client id, no port).
    bool Start(const CMailServer& account, const std::string& profile, std::string& error);
    const std::string& Url() const { return m_url; }
    // timeoutSeconds for the browser; pasteFd as for CLoopbackRedirect::Wait.
    bool Finish(const CCancelToken& cancel, int timeoutSeconds, int pasteFd, std::string& error);

private:
    CMailServer m_account;
    std::string m_profile;
    TOAuthProvider m_provider;
    CLoopbackRedirect m_listener;
    std::string m_state;
    std::string m_verifier;
    std::string m_url;
};

// Seconds a token endpoint may take to answer (30 by default); for tests and diagnosis.
void SetTokenTimeout(int seconds);

} // namespace OAuthTokens
