#pragma once
// What a live component test starts with: the real servers, and the accounts its profile gives them:
// one POP3 account and the SMTP server, both plain on 127.0.0.1, the POP3 password ("secret", as the
// Dovecot fixture's users have) in the keyring.

#include "CommFixtures.h"
#include "config/CMail.h"

#include <string>

// Dovecot with certificates made under dir, and an SMTP server without TLS or AUTH.
inline bool StartLiveServers(TTestCerts& certs, CDovecot& dovecot, CSmtpServer& smtp, const QString& dir,
                             QString* error)
{
    return certs.Make(dir + "/certs", error) && dovecot.Start(certs.serverCert, certs.serverKey, error) &&
           smtp.Start({}, error);
}

inline bool SetLiveAccounts(CMail& mail, const std::string& profile, int pop3Port, const std::string& user,
                            int smtpPort, int skipLargerThanKB, std::string* why)
{
    CMailServer pop(ROLE_INCOMING_POP3);
    pop.SetAccountName("Dovecot");
    pop.SetIncomingServer("127.0.0.1");
    pop.SetPortNumber(pop3Port);
    pop.SetSecurity(SEC_NONE);
    pop.SetUserName(user);
    if (skipLargerThanKB > 0)
        pop.SetSkipLargerThanKB(skipLargerThanKB);
    if (!pop.SetAccountPassword(profile, "secret", why))
        return false;
    mail.SetServers({pop});
    CMailServer smtp(ROLE_OUTGOING_SMTP);
    smtp.SetAccountName("SMTP");
    smtp.SetIncomingServer("127.0.0.1");
    smtp.SetPortNumber(smtpPort);
    smtp.SetSecurity(SEC_NONE);
    smtp.SetUseAuthentication(false);
    mail.SetOutgoingServer(smtp);
    return true;
}
