#pragma once
// The receive and send runs' OAuth2 login: the account's access token (refreshed when needed, see
// OAuthTokens) through the client's bearer mechanism. Communication thread.

#include "engine/comm/CPop3Client.h"
#include "engine/comm/CSmtpClient.h"
#include "maileng/CMailCommunicator.h"

// False with rec.error (RE_LOGIN: refused or a new sign-in is needed; RE_SESSION: the token
// endpoint failed; RE_CONNECTION_LOST) and rec.errorText; the session is then aborted.
bool Pop3BearerLogin(CPop3Client& pop, const CMailServer& server, const std::string& profile,
                     const CCancelToken& cancel, TServerCommunicationStatus& rec);
// False with sendError (SE_SESSION, SE_BAD_RESPONSE) and its text; the session is then aborted.
bool SmtpBearerLogin(CSmtpClient& smtp, const CMailServer& server, const std::string& profile,
                     const CCancelToken& cancel, std::uint32_t& sendError, std::string& text);
