#pragma once
// One mail account: an incoming POP3 server, or the profile's outgoing SMTP server.
// Qt-free: the engine and the maileng tool use it. The password never lives in this record's file:
// it is read from and written to the Secret Service (CProfile) on demand.

#include <cstdint>
#include <string>

enum EServerSecurity : int
{
    SEC_NONE = 0,     // plain text (the user chose it; never a silent downgrade)
    SEC_STARTTLS = 1, // STLS / STARTTLS after the greeting; failing to upgrade is an error
    SEC_TLS = 2,      // implicit TLS (POP3S 995, SMTPS 465)
};

// How the account proves who it is: a password, or a bearer token from an OAuth2 provider.
enum EAuthMethod : int
{
    AUTHM_PASSWORD = 0,
    AUTHM_OAUTH2 = 1,
};

enum EServerRole : int
{
    ROLE_INCOMING_POP3 = 0,
    ROLE_OUTGOING_SMTP = 1,
};

class CMailServer
{
public:
    CMailServer() = default;
    explicit CMailServer(EServerRole role) : m_role(role) {}

    // A stable key of the account, unique in its profile; also the Secret Service attribute.
    const std::string& GetAccountName() const { return m_accountName; }
    void SetAccountName(const std::string& v) { m_accountName = v; }

    EServerRole GetRole() const { return m_role; }
    void SetRole(EServerRole r) { m_role = r; }

    const std::string& GetIncomingServer() const { return m_host; } // host name (also used for SMTP)
    void SetIncomingServer(const std::string& v) { m_host = v; }
    int GetPortNumber() const; // the configured port, or the default for role and security
    int GetConfiguredPort() const { return m_port; } // 0 = none set: GetPortNumber gives the default
    void SetPortNumber(int port) { m_port = port; }
    EServerSecurity GetSecurity() const { return m_security; }
    void SetSecurity(EServerSecurity s) { m_security = s; }

    const std::string& GetUserName() const { return m_user; }
    void SetUserName(const std::string& v) { m_user = v; }
    bool GetUseAuthentication() const { return m_auth; } // SMTP AUTH when the server offers it
    void SetUseAuthentication(bool v) { m_auth = v; }

    EAuthMethod GetAuthMethod() const { return m_authMethod; }
    void SetAuthMethod(EAuthMethod m) { m_authMethod = m; }
    // OAuth2: the provider's name in the providers file, and what the account sets over it (empty:
    // the provider's value). The client id is a setting, never a secret built into the program.
    const std::string& GetOAuthProvider() const { return m_oauthProvider; }
    void SetOAuthProvider(const std::string& v) { m_oauthProvider = v; }
    const std::string& GetOAuthClientId() const { return m_oauthClientId; }
    void SetOAuthClientId(const std::string& v) { m_oauthClientId = v; }
    const std::string& GetOAuthAuthorizeUrl() const { return m_oauthAuthorizeUrl; }
    void SetOAuthAuthorizeUrl(const std::string& v) { m_oauthAuthorizeUrl = v; }
    const std::string& GetOAuthTokenUrl() const { return m_oauthTokenUrl; }
    void SetOAuthTokenUrl(const std::string& v) { m_oauthTokenUrl = v; }
    const std::string& GetOAuthScopes() const { return m_oauthScopes; }
    void SetOAuthScopes(const std::string& v) { m_oauthScopes = v; }

    // SHA-256 fingerprint (hex, lower case, no colons) of the one certificate the user chose to trust
    // for this server although the system's trust store does not vouch for it. Empty: verify normally.
    const std::string& GetPinnedCertificate() const { return m_pinnedCert; }
    void SetPinnedCertificate(const std::string& v) { m_pinnedCert = v; }

    bool GetLeaveMailOnServer() const { return m_leaveOnServer; }
    void SetLeaveMailOnServer(bool v) { m_leaveOnServer = v; }
    // Messages larger than this are not downloaded on an ordinary receive; 0 means no limit.
    std::uint32_t GetSkipLargerThanKB() const { return m_skipLargerKB; }
    void SetSkipLargerThanKB(std::uint32_t v) { m_skipLargerKB = v; }

    // The password: looked up in the Secret Service under (profile, account name). Returns false
    // with a readable reason in *error when no keyring can be reached or nothing is stored.
    bool GetAccountPassword(const std::string& profile, std::string& password,
                            std::string* error = nullptr) const;
    // Stores the password in the Secret Service; false with the reason when that is impossible.
    // There is deliberately no fallback: a password is never written to a file.
    bool SetAccountPassword(const std::string& profile, const std::string& password,
                            std::string* error = nullptr) const;
    // Removes the stored password (true also when none was stored); false with the reason when the
    // keyring cannot be reached.
    bool ClearAccountPassword(const std::string& profile, std::string* error = nullptr) const;

    // The OAuth2 refresh token, kept in the Secret Service under (profile, account name) like the
    // password and never anywhere else. Same failure contract as the password calls.
    bool GetOAuthRefreshToken(const std::string& profile, std::string& token,
                              std::string* error = nullptr) const;
    bool SetOAuthRefreshToken(const std::string& profile, const std::string& token,
                              std::string* error = nullptr) const;
    bool ClearOAuthRefreshToken(const std::string& profile, std::string* error = nullptr) const;
    // A client secret, for the providers that insist on one: a setting of the user's or
    // distributor's, kept in the Secret Service rather than in the settings file.
    bool GetOAuthClientSecret(const std::string& profile, std::string& secret) const;
    bool SetOAuthClientSecret(const std::string& profile, const std::string& secret,
                              std::string* error = nullptr) const;

    // A password typed during this session (after the server refused the stored one); kept in
    // memory only, so a retry can use it before it has been saved.
    const std::string& GetSessionPassword() const { return m_sessionPassword; }
    void SetSessionPassword(const std::string& v) { m_sessionPassword = v; }

    bool operator==(const CMailServer&) const = default;

private:
    std::string m_accountName;
    EServerRole m_role = ROLE_INCOMING_POP3;
    std::string m_host;
    int m_port = 0;
    EServerSecurity m_security = SEC_TLS;
    std::string m_user;
    bool m_auth = true;
    std::string m_pinnedCert;
    EAuthMethod m_authMethod = AUTHM_PASSWORD;
    std::string m_oauthProvider;
    std::string m_oauthClientId;
    std::string m_oauthAuthorizeUrl;
    std::string m_oauthTokenUrl;
    std::string m_oauthScopes;
    bool m_leaveOnServer = true;
    std::uint32_t m_skipLargerKB = 0;
    std::string m_sessionPassword;
};
