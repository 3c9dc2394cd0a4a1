/*
 * Builds the strings a sign-in sends and reads the ones that come back. Going out, random bytes
 * turn into a state and a verifier, and AuthorizationUrl carries the state and the verifier's hash
 * to the provider. Coming back, ParseRedirect checks that state before it yields a code, and
 * ParseTokenResponse turns the token endpoint's answer into tokens. Those tokens then go into a
 * SASL response, whose refusal DescribeBearerRefusal puts into words. Provider and server text
 * passes through OneLine before it lands in a message.
 */
#include "engine/auth/OAuthCore.h"

#include "config/FileUtil.h"
#include "engine/auth/Json.h"

#include <map>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <stdexcept>

namespace OAuth {
namespace {

bool Unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Text from a server or provider goes into one line of the Results dialog: no control characters,
// and not a page of it.
std::string OneLine(std::string s)
{
    // The cast keeps UTF-8 bytes from 0x80 up from counting as control characters where char is
    // signed.
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    if (s.size() > 300)
        s = s.substr(0, 300) + "...";
    return s;
}

} // namespace

std::string Base64Url(std::string_view bytes)
{
    // Base64 writes 4 characters for each started group of 3 bytes, and EVP_EncodeBlock adds a
    // terminating NUL, hence the + 1. For 32 bytes that is 4 * 11 + 1 = 45; the resize drops the
    // NUL and the loop one '=', leaving 43.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    while (!out.empty() && out.back() == '=')
        out.pop_back();
    for (char& c : out) {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '_';
    }
    return out;
}

std::string RandomToken(std::size_t bytes)
{
    std::string raw(bytes, '\0');
    // A failure returns an empty string, so callers must test for it before using the result as a
    // state or verifier. Otherwise the length is fixed by the input: 24 bytes give 32 characters.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1)
        return {};
    return Base64Url(raw);
}

std::string S256Challenge(const std::string& verifier)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    // The raw 32 digest bytes are encoded, not their hex form, so a challenge has 43 characters.
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return Base64Url(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string PercentEncode(std::string_view s)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size() * 3);
    for (const char ch : s) {
        // Unsigned, so that c >> 4 stays within 0..15 as an index into hex. Byte 0xE9 becomes %E9,
        // and a space becomes %20, not '+'.
        const auto c = static_cast<unsigned char>(ch);
        if (Unreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool PercentDecode(std::string_view s, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%') {
            // Two digits must follow: "%41" passes with i = 0 and size 3, "%4" fails. out may hold
            // the part decoded so far when false is returned.
            if (i + 2 >= s.size())
                return false;
            const int hi = FileUtil::HexValue(s[i + 1]);
            const int lo = FileUtil::HexValue(s[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return true;
}

// Goes through the pairs in order and decides on the first whose decoded name equals key; later
// duplicates are not looked at.
bool QueryValue(std::string_view query, std::string_view key, std::string& value)
{
    std::size_t pos = 0;
    while (pos <= query.size()) {
        std::size_t amp = query.find('&', pos);
        if (amp == std::string_view::npos)
            amp = query.size();
        const std::string_view pair = query.substr(pos, amp - pos);
        // Steps past the '&'. After the last pair pos becomes size + 1, which ends the loop, while
        // an empty query still gets one harmless pass over an empty pair.
        pos = amp + 1;
        const std::size_t eq = pair.find('=');
        std::string name;
        // A name that cannot be decoded skips only its own pair. Without an '=', eq is npos and
        // the whole pair is the name.
        if (!PercentDecode(pair.substr(0, eq), name))
            continue;
        // A bare "code" counts as present with an empty value, which ParseRedirect then reports
        // separately from a missing one.
        if (name == key)
            return PercentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1),
                                 value);
    }
    return false;
}

std::string AuthorizationUrl(const TAuthorizationRequest& r)
{
    std::string url = r.authorizeUrl;
    // An endpoint that already has a query is extended with '&'; a second '?' would become part of
    // the last value.
    url += url.find('?') == std::string::npos ? '?' : '&';
    url += "response_type=code&client_id=" + PercentEncode(r.clientId) +
           "&redirect_uri=" + PercentEncode(r.redirectUri) + "&scope=" + PercentEncode(r.scopes) +
           "&state=" + PercentEncode(r.state) + "&code_challenge=" + PercentEncode(r.codeChallenge) +
           "&code_challenge_method=S256";
    if (!r.loginHint.empty())
        url += "&login_hint=" + PercentEncode(r.loginHint);
    return url;
}

ERedirect ParseRedirect(std::string_view target, const std::string& expectedState, std::string& code,
                        std::string& message)
{
    code.clear();
    message.clear();
    const std::size_t q = target.find('?');
    const std::string_view query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
    std::string state, error, gotCode;
    const bool hasState = QueryValue(query, "state", state);
    const bool hasError = QueryValue(query, "error", error);
    const bool hasCode = QueryValue(query, "code", gotCode);
    // Tested before the state, so that an unrelated request such as a favicon is NoCode with an
    // empty message and not a state mismatch.
    if (!hasError && !hasCode)
        return ERedirect::NoCode;
    // Without our state the redirect may come from anyone who can reach the port: never act on it.
    if (!hasState || expectedState.empty() || state != expectedState) {
        message =
            "The sign-in answer did not belong to this sign-in (its state did not match); it was ignored.";
        return ERedirect::WrongState;
    }
    if (hasError) {
        std::string description;
        QueryValue(query, "error_description", description);
        message = "The provider refused the sign-in: " + OneLine(error) +
                  (description.empty() ? std::string() : " (" + OneLine(description) + ")");
        return ERedirect::Error;
    }
    if (gotCode.empty()) {
        message = "The provider's answer carried an empty authorization code.";
        return ERedirect::Error;
    }
    code = std::move(gotCode);
    return ERedirect::Code;
}

bool ParseTokenResponse(long httpStatus, std::string_view body, TTokenResponse& out, std::string& error,
                        bool* invalidGrant)
{
    out = {};
    if (invalidGrant)
        *invalidGrant = false;
    std::map<std::string, std::string> j;
    const bool json = ParseJsonObject(body, j);
    // Looked at before the HTTP status, because refusals normally come with a 400 and the body
    // says far more than the number, including whether the grant itself is dead.
    if (json && j.count("error")) {
        const std::string& e = j["error"];
        if (invalidGrant)
            *invalidGrant = e == "invalid_grant";
        error = "The token endpoint refused: " + OneLine(e);
        if (j.count("error_description") && !j["error_description"].empty())
            error += " (" + OneLine(j["error_description"]) + ")";
        return false;
    }
    if (httpStatus < 200 || httpStatus > 299) {
        error = "The token endpoint answered HTTP " + std::to_string(httpStatus) + ".";
        return false;
    }
    if (!json || !j.count("access_token") || j["access_token"].empty()) {
        error = "The token endpoint answered something that is not a token.";
        return false;
    }
    // Token types are compared without regard to case, so "Bearer" and "bearer" both pass. A
    // missing type stays empty and is refused.
    std::string type = j.count("token_type") ? j["token_type"] : std::string();
    for (char& c : type)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (type != "bearer") {
        error = "The token endpoint gave a token of a kind this program cannot use (" + OneLine(type) + ").";
        return false;
    }
    // The JSON reader gives 3600 and "3600" as the same text, so both forms work. stoll stops at
    // the first character it cannot use: "3600s" leaves used at 4 of 5 and is refused. Text
    // without a number, or one out of range, throws and ends in the same catch.
    if (j.count("expires_in")) {
        const std::string& e = j["expires_in"];
        try {
            std::size_t used = 0;
            const long long v = std::stoll(e, &used);
            if (used != e.size())
                throw std::invalid_argument("expires_in");
            if (v <= 0) {
                error = "The token endpoint gave a token that has already expired.";
                return false;
            }
            out.expiresIn = v;
        } catch (const std::exception&) {
            error = "The token endpoint answered something that is not a token.";
            return false;
        }
    }
    out.accessToken = j["access_token"];
    if (j.count("refresh_token"))
        out.refreshToken = j["refresh_token"];
    // The token goes onto a SASL line: a control character in it could end the line early.
    for (const std::string* t : {&out.accessToken, &out.refreshToken}) {
        for (const char c : *t) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                out = {};
                error = "The token endpoint gave a token with control characters in it.";
                return false;
            }
        }
    }
    return true;
}

std::string XOAuth2Response(const std::string& user, const std::string& token)
{
    // The literal is split after \x01 because a hex escape takes in as many hex digits as follow,
    // and the 'a' of "auth" is one.
    return "user=" + user +
           "\x01"
           "auth=Bearer " +
           token + "\x01\x01";
}

std::string OAuthBearerResponse(const std::string& user, const std::string& host, int port,
                                const std::string& token)
{
    // The GS2 header's authzid escapes ',' and '=' (RFC 5801).
    std::string a;
    // "a,b=c" becomes "a=2Cb=3Dc"; an unescaped comma would end the name early.
    for (const char c : user) {
        if (c == ',')
            a += "=2C";
        else if (c == '=')
            a += "=3D";
        else
            a += c;
    }
    return "n,a=" + a + ",\x01host=" + host + "\x01port=" + std::to_string(port) +
           "\x01"
           "auth=Bearer " +
           token + "\x01\x01";
}

bool Base64Decode(std::string_view in, std::string& out)
{
    out.clear();
    std::string clean;
    for (const char c : in)
        if (c != '\r' && c != '\n' && c != ' ')
            clean += c;
    if (clean.size() % 4 != 0)
        return false;
    // Must come before the padding tests, which read the last two characters. Past this point
    // there are at least four.
    if (clean.empty())
        return true;
    out.resize(clean.size() / 4 * 3);
    const int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
    if (n < 0)
        return false;
    // EVP_DecodeBlock counts padding as zero bytes, so its length is a multiple of 3. "QQ==" gives
    // 3, and taking one off for each '=' leaves the single byte "A".
    std::size_t len = static_cast<std::size_t>(n);
    if (clean.back() == '=')
        --len;
    if (clean[clean.size() - 2] == '=')
        --len;
    out.resize(len);
    return true;
}

std::string DescribeBearerRefusal(const std::string& base64Challenge)
{
    std::string decoded;
    if (!Base64Decode(base64Challenge, decoded))
        return "The server refused the sign-in token.";
    std::map<std::string, std::string> j;
    if (!ParseJsonObject(decoded, j))
        return decoded.empty() ? std::string("The server refused the sign-in token.")
                               : "The server refused the sign-in token: " + OneLine(decoded);
    // An object without a status still gives a full sentence, with "refused" in its place.
    std::string text =
        "The server refused the sign-in token: " + OneLine(j.count("status") ? j["status"] : "refused");
    if (j.count("scope") && !j["scope"].empty())
        text += " (scope " + OneLine(j["scope"]) + ")";
    return text;
}

} // namespace OAuth
