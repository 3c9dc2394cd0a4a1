/*
 * Gets OAuth2 access tokens, keeps them in memory, and runs the browser sign-in that yields the
 * refresh token behind them. CSignIn::Start opens the listener and builds the URL, then Finish
 * waits for the code, trades it for tokens and stores the refresh token in the keyring. From then
 * on AccessToken answers from the cache or trades the stored refresh token for a new access token.
 * Login wraps that in a retry for when the server refuses a token. The cache is shared by the
 * process and guarded by g_mutex, which is not held during network requests.
 */
#include "engine/auth/OAuthTokens.h"

#include "engine/auth/OAuthCore.h"

#include <atomic>
#include <chrono>
#include <curl/curl.h>
#include <map>
#include <mutex>

namespace OAuthTokens {
namespace {

struct TCached
{
    std::string token;
    std::chrono::steady_clock::time_point expires;
};

// Guards g_cache, whose key is profile first, then account name. The timeout is atomic instead, as
// Post reads it without the lock.
std::mutex g_mutex;
std::map<std::pair<std::string, std::string>, TCached> g_cache;
std::atomic<int> g_timeout{30};

// Refreshing is worth it this long before the provider's expiry: a token about to run out may do
// so between our check and the server's.
constexpr std::chrono::seconds kMargin(60);
constexpr std::size_t kMaxBody = std::size_t{64} * 1024;

// What the two curl callbacks share with Post. It lives on Post's stack, which is enough because
// curl_easy_perform returns only when the transfer is over.
struct TTransfer
{
    std::string body;
    const CCancelToken* cancel = nullptr;
};

std::size_t Collect(char* data, std::size_t size, std::size_t n, void* user)
{
    auto* t = static_cast<TTransfer*>(user);
    // Returning less than was offered makes curl stop with CURLE_WRITE_ERROR, which Post reports
    // as an answer that is too long. The test comes before the append, so body stays within
    // kMaxBody.
    if (t->body.size() + size * n > kMaxBody)
        return 0;
    t->body.append(data, size * n);
    return size * n;
}

// curl calls this regularly during the transfer, also while nothing arrives; a nonzero result
// aborts it. This is how a cancel reaches a blocked Post.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* t = static_cast<TTransfer*>(user);
    return t->cancel != nullptr && t->cancel->IsCancelled() ? 1 : 0;
}

// One POST of form to the token endpoint. False with a sentence when no answer arrived.
bool Post(const std::string& url, const std::string& form, const CCancelToken& cancel, long& status,
          std::string& body, std::string& error)
{
    static std::once_flag init;
    // Global initialisation has to happen once, before the first handle, and two threads may get
    // here together.
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        error = "The token endpoint cannot be reached (no HTTP client).";
        return false;
    }
    TTransfer t;
    t.cancel = &cancel;
    curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
    // A redirect is not followed, so the form with its code or refresh token is not sent on
    // elsewhere. The 3xx comes back as the status, which ParseTokenResponse turns into an error.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its timeouts, which does not go well with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // curl does not copy these bytes, so form has to stay unchanged until the transfer is done.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(g_timeout.load()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    // Progress is not called unless this is switched off, and cancelling would then have no
    // effect.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    const CURLcode rc = curl_easy_perform(curl);
    status = 0;
    // Read before the cleanup, which frees the handle. An HTTP error status is still a successful
    // transfer here, so Post returns true and leaves the judgement to ParseTokenResponse.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) {
        if (rc == CURLE_ABORTED_BY_CALLBACK)
            error = "The sign-in was cancelled.";
        else if (rc == CURLE_OPERATION_TIMEDOUT)
            error = "The token endpoint did not answer in time.";
        else if (rc == CURLE_WRITE_ERROR)
            error = "The token endpoint answered too much.";
        else
            error = std::string("The token endpoint cannot be reached: ") + curl_easy_strerror(rc);
        return false;
    }
    body = std::move(t.body);
    return true;
}

// The client's share of a token request. It begins with '&' because it is appended to a form that
// already has fields. The secret is left out when there is none, as not every client has one.
std::string ClientPart(const CMailServer& account, const std::string& profile, const TOAuthProvider& p)
{
    std::string form = "&client_id=" + OAuth::PercentEncode(p.clientId);
    std::string secret;
    if (account.GetOAuthClientSecret(profile, secret) && !secret.empty())
        form += "&client_secret=" + OAuth::PercentEncode(secret);
    return form;
}

void Remember(const std::string& profile, const std::string& account, const OAuth::TTokenResponse& r)
{
    // Without expires_in the provider promised nothing: an hour is what they commonly give, and a
    // refusal before that is answered by a refresh anyway.
    const std::int64_t life = r.expiresIn > 0 ? r.expiresIn : 3600;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_cache[{profile, account}] = {r.accessToken,
                                   std::chrono::steady_clock::now() + std::chrono::seconds(life)};
}

} // namespace

void SetTokenTimeout(int seconds)
{
    g_timeout = seconds > 0 ? seconds : 30;
}

void Forget(const std::string& profile, const std::string& account)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_cache.erase({profile, account});
}

// Tries the cache, then the refresh token. SignInNeeded means that no refresh token could be read
// or that the provider rejected it; other troubles are Failed, where a later try may work.
EGet AccessToken(const CMailServer& account, const std::string& profile, bool forceRefresh,
                 const CCancelToken& cancel, std::string& token, std::string& error)
{
    const std::string& name = account.GetAccountName();
    if (!forceRefresh) {
        // Held for the lookup alone. Two threads that miss at the same time both go on to refresh.
        std::lock_guard<std::mutex> lock(g_mutex);
        const auto it = g_cache.find({profile, name});
        // A token with 3600 seconds to live is served for 3540 of them. One given 60 seconds or
        // less is cached but not served from here.
        if (it != g_cache.end() && it->second.expires - kMargin > std::chrono::steady_clock::now()) {
            token = it->second.token;
            return EGet::Ok;
        }
    }
    TOAuthProvider p;
    if (!OAuthProviders::ForAccount(account, p, error))
        return EGet::Failed;
    std::string refresh;
    std::string why;
    if (!account.GetOAuthRefreshToken(profile, refresh, &why)) {
        error = "This account is not signed in (" + why + "): sign in again.";
        return EGet::SignInNeeded;
    }
    const std::string form = "grant_type=refresh_token&refresh_token=" + OAuth::PercentEncode(refresh) +
                             ClientPart(account, profile, p);
    long status = 0;
    std::string body;
    if (!Post(p.tokenUrl, form, cancel, status, body, error))
        return EGet::Failed;
    OAuth::TTokenResponse r;
    bool invalidGrant = false;
    if (!OAuth::ParseTokenResponse(status, body, r, error, &invalidGrant)) {
        if (invalidGrant) {
            error += ": sign in again.";
            return EGet::SignInNeeded;
        }
        return EGet::Failed;
    }
    if (!r.refreshToken.empty() && r.refreshToken != refresh) {
        // Providers that rotate refresh tokens invalidate the old one: losing the new one would
        // sign the user out, so a keyring failure here is an error, not a shrug.
        if (!account.SetOAuthRefreshToken(profile, r.refreshToken, &why)) {
            error = "The new sign-in could not be kept in the keyring: " + why;
            return EGet::Failed;
        }
    }
    // Reached only once a rotated refresh token has been stored, so a keyring failure leaves the
    // cache as it was.
    Remember(profile, name, r);
    token = r.accessToken;
    return EGet::Ok;
}

// attempt sets refused when the server turned down the token itself. Only then is there a second
// round, with a freshly fetched token in case the cached one was revoked early. A second refusal
// gives Refused, with error holding the last failure text.
ELogin Login(const CMailServer& account, const std::string& profile, const CCancelToken& cancel,
             const std::function<bool(const std::string& token, bool& refused)>& attempt,
             const std::function<std::string()>& failureText, std::string& error)
{
    for (int round = 0; round < 2; ++round) {
        std::string token;
        const EGet got = AccessToken(account, profile, round > 0, cancel, token, error);
        if (got == EGet::SignInNeeded)
            return ELogin::SignInNeeded;
        if (got != EGet::Ok)
            return ELogin::Failed;
        bool refused = false;
        if (attempt(token, refused))
            return ELogin::LoggedIn;
        error = failureText();
        // Dropped after other failures and after the second round too, so the next call does not
        // get the same token from the cache.
        Forget(profile, account.GetAccountName());
        if (!refused)
            return ELogin::Failed;
    }
    return ELogin::Refused;
}

bool CSignIn::Start(const CMailServer& account, const std::string& profile, std::string& error)
{
    m_account = account;
    m_profile = profile;
    if (account.GetAuthMethod() != AUTHM_OAUTH2) {
        error = "The account \"" + account.GetAccountName() + "\" signs in with a password, not OAuth2.";
        return false;
    }
    // The listener has to be up before the URL is built, because the redirect address contains the
    // port it was given.
    if (!OAuthProviders::ForAccount(account, m_provider, error) || !m_listener.Listen(error))
        return false;
    m_state = OAuth::RandomToken(24);
    m_verifier = OAuth::RandomToken(48); // 64 characters, within RFC 7636's 43..128
    if (m_state.empty() || m_verifier.empty()) {
        error = "No random numbers are available for the sign-in.";
        return false;
    }
    OAuth::TAuthorizationRequest r;
    r.authorizeUrl = m_provider.authorizeUrl;
    r.clientId = m_provider.clientId;
    r.redirectUri = m_listener.RedirectUri();
    r.scopes = m_provider.scopes;
    r.state = m_state;
    // Only the hash goes into the browser's URL. The verifier stays here until Finish sends it,
    // which shows the endpoint that both requests come from the same program.
    r.codeChallenge = OAuth::S256Challenge(m_verifier);
    r.loginHint = account.GetUserName();
    m_url = OAuth::AuthorizationUrl(r);
    return true;
}

bool CSignIn::Finish(const CCancelToken& cancel, int timeoutSeconds, int pasteFd, std::string& error)
{
    std::string code;
    if (m_listener.Wait(cancel, timeoutSeconds, m_state, pasteFd, code, error) != CLoopbackRedirect::LR_CODE)
        return false;
    // The redirect address must equal the one in the authorization request, so it is taken from
    // the same listener and not built anew.
    const std::string form = "grant_type=authorization_code&code=" + OAuth::PercentEncode(code) +
                             "&redirect_uri=" + OAuth::PercentEncode(m_listener.RedirectUri()) +
                             "&code_verifier=" + OAuth::PercentEncode(m_verifier) +
                             ClientPart(m_account, m_profile, m_provider);
    long status = 0;
    std::string body;
    if (!Post(m_provider.tokenUrl, form, cancel, status, body, error))
        return false;
    OAuth::TTokenResponse r;
    if (!OAuth::ParseTokenResponse(status, body, r, error))
        return false;
    // An access token alone would work only until it expires, so this counts as a failure and
    // nothing is cached.
    if (r.refreshToken.empty()) {
        error = "The provider signed in but gave no refresh token, so the sign-in could not be kept.";
        return false;
    }
    std::string why;
    if (!m_account.SetOAuthRefreshToken(m_profile, r.refreshToken, &why)) {
        error = "The sign-in could not be kept in the keyring: " + why;
        return false;
    }
    // Puts the first access token in the cache, so the next AccessToken call normally needs no
    // request.
    Remember(m_profile, m_account.GetAccountName(), r);
    return true;
}

} // namespace OAuthTokens
