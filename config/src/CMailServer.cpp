/*
 * Picks the TCP port for a mail account and keeps the account's password, OAuth refresh token and
 * OAuth client secret in the keyring. Each secret method forwards to SecretStore with a fixed
 * secret kind, the caller's profile and m_accountName, so those three values together select the
 * entry. The methods are const because the secret lives in the keyring and not in this object.
 * After a change of m_accountName the same calls look for a different entry; nothing here carries
 * the old one over.
 */
#include "config/CMailServer.h"

#include "SecretStore.h"

int CMailServer::GetPortNumber() const
{
    // An explicit port wins when it lies in 1 to 65535. Values such as 0, -1 or 70000 fall through
    // to the default for the role and security.
    if (m_port > 0 && m_port <= 65535)
        return m_port;
    if (m_role == ROLE_OUTGOING_SMTP) {
        switch (m_security) {
        case SEC_NONE:
            return 25;
        case SEC_STARTTLS:
            return 587;
        case SEC_TLS:
            return 465;
        }
        return 587;
    }
    // Roles other than outgoing SMTP get a POP3 port. STARTTLS shares 110 with the unencrypted
    // case because it upgrades a connection that starts in plain text.
    return m_security == SEC_TLS ? 995 : 110;
}

bool CMailServer::GetAccountPassword(const std::string& profile, std::string& password,
                                     std::string* error) const
{
    // password is assigned only on success; on false it still holds what the caller passed in.
    return SuiteConfigDetail::LookupSecret(SuiteConfigDetail::ESecretKind::AccountPassword, profile,
                                           m_accountName, password, error);
}

bool CMailServer::SetAccountPassword(const std::string& profile, const std::string& password,
                                     std::string* error) const
{
    return SuiteConfigDetail::StoreSecret(SuiteConfigDetail::ESecretKind::AccountPassword, profile,
                                          m_accountName, password, error);
}

bool CMailServer::ClearAccountPassword(const std::string& profile, std::string* error) const
{
    return SuiteConfigDetail::ClearSecret(SuiteConfigDetail::ESecretKind::AccountPassword, profile,
                                          m_accountName, error);
}

bool CMailServer::GetOAuthRefreshToken(const std::string& profile, std::string& token,
                                       std::string* error) const
{
    return SuiteConfigDetail::LookupSecret(SuiteConfigDetail::ESecretKind::OAuthRefreshToken, profile,
                                           m_accountName, token, error);
}

bool CMailServer::SetOAuthRefreshToken(const std::string& profile, const std::string& token,
                                       std::string* error) const
{
    return SuiteConfigDetail::StoreSecret(SuiteConfigDetail::ESecretKind::OAuthRefreshToken, profile,
                                          m_accountName, token, error);
}

bool CMailServer::ClearOAuthRefreshToken(const std::string& profile, std::string* error) const
{
    return SuiteConfigDetail::ClearSecret(SuiteConfigDetail::ESecretKind::OAuthRefreshToken, profile,
                                          m_accountName, error);
}

bool CMailServer::GetOAuthClientSecret(const std::string& profile, std::string& secret) const
{
    // With null for the error text, a secret that was never stored and a keyring that cannot be
    // reached both come back as a plain false.
    return SuiteConfigDetail::LookupSecret(SuiteConfigDetail::ESecretKind::OAuthClientSecret, profile,
                                           m_accountName, secret, nullptr);
}

bool CMailServer::SetOAuthClientSecret(const std::string& profile, const std::string& secret,
                                       std::string* error) const
{
    return SuiteConfigDetail::StoreSecret(SuiteConfigDetail::ESecretKind::OAuthClientSecret, profile,
                                          m_accountName, secret, error);
}
