#pragma once
// The receive and send runs' OAuth2 login: the account's access token (refreshed when needed, see
// OAuthTokens) through the client's bearer mechanism. Communication thread.

#include "comm/CPop3Client.h"
#include "comm/CSmtpClient.h"
#include "maileng/CMailCommunicator.h"

enum class EBearerLogin
{
    LoggedIn,
    // The provider refused the refresh token or none is stored: only a new sign-in helps. The
    // account's cached access token is forgotten, so a login after the sign-in uses the new one.
    SignInNeeded,
    Failed,
};
// Anything but LoggedIn comes with rec.error (RE_LOGIN: refused or a new sign-in is needed;
// RE_SESSION: the token endpoint failed; RE_CONNECTION_LOST) and rec.errorText; the session is
// then aborted.
EBearerLogin Pop3BearerLogin(CPop3Client& pop, const CMailServer& server, const std::string& profile,
                             const CCancelToken& cancel, TServerCommunicationStatus& rec);
// Anything but LoggedIn comes with sendError (SE_SESSION, SE_BAD_RESPONSE, SE_CANCELED) and its
// text; the session is then aborted.
EBearerLogin SmtpBearerLogin(CSmtpClient& smtp, const CMailServer& server, const std::string& profile,
                             const CCancelToken& cancel, std::uint32_t& sendError, std::string& text);
