#pragma once
// The pieces of an OAuth2 sign-in that involve no network: PKCE (RFC 7636, S256), the authorization
// URL, reading the loopback redirect (RFC 8252), reading token responses (RFC 6749 5.1/5.2), and the
// SASL bearer exchanges (XOAUTH2, OAUTHBEARER of RFC 7628). Any thread; nothing here keeps state.

#include <cstdint>
#include <string>
#include <string_view>

namespace OAuth {

// base64url without padding (RFC 4648 5), as PKCE and state use.
std::string Base64Url(std::string_view bytes);
// n bytes from the system's random source, base64url-encoded; empty when none could be had.
std::string RandomToken(std::size_t bytes);
// code_challenge for a verifier with method S256.
std::string S256Challenge(const std::string& verifier);

// Percent-encoding of a query value (RFC 3986 unreserved kept), and its reverse ('+' is a space).
// PercentDecode gives false for a malformed escape.
std::string PercentEncode(std::string_view s);
bool PercentDecode(std::string_view s, std::string& out);
// The value of key in an application/x-www-form-urlencoded query; false when absent or malformed.
bool QueryValue(std::string_view query, std::string_view key, std::string& value);

struct TAuthorizationRequest
{
    std::string authorizeUrl;
    std::string clientId;
    std::string redirectUri;
    std::string scopes;
    std::string state;
    std::string codeChallenge;
    std::string loginHint; // the account's user name, so the provider can preselect it; may be empty
};
std::string AuthorizationUrl(const TAuthorizationRequest& r);

enum class ERedirect
{
    Code,       // code holds the authorization code
    Error,      // the provider answered error=...; message says what, in words
    WrongState, // state missing or not ours: a forged or stale redirect, ignored
    NoCode,     // neither code nor error: not the redirect (a favicon, a probe)
};
// target: the request target of the browser's GET ("/?code=...&state=..."). message is for the user.
ERedirect ParseRedirect(std::string_view target, const std::string& expectedState, std::string& code,
                        std::string& message);

struct TTokenResponse
{
    std::string accessToken;
    std::string refreshToken;   // empty when the provider kept the old one
    std::int64_t expiresIn = 0; // seconds; 0 when not given
};
// httpStatus and body of a token endpoint's answer. False with a sentence for the user for an error
// response, garbage, a token type other than Bearer, or a token already expired on arrival.
// invalidGrant is set when the provider refused the grant itself (revoked or expired refresh
// token, used code): only signing in again helps then.
bool ParseTokenResponse(long httpStatus, std::string_view body, TTokenResponse& out, std::string& error,
                        bool* invalidGrant = nullptr);

// SASL initial responses (unencoded bytes; the caller base64-encodes them).
std::string XOAuth2Response(const std::string& user, const std::string& token);
std::string OAuthBearerResponse(const std::string& user, const std::string& host, int port,
                                const std::string& token);
// A server's refusal challenge (base64 of a JSON object, RFC 7628 3.2.2) in words for the Results
// line: "invalid_token (scope ...)" ; the decoded text itself when it is no JSON; a fixed sentence
// when it is not even base64.
std::string DescribeBearerRefusal(const std::string& base64Challenge);

// Standard base64 decoding; false on malformed input.
bool Base64Decode(std::string_view in, std::string& out);

} // namespace OAuth
