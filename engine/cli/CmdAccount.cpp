/*
 * Carries out the account command: CmdAccount picks the action by the first word and hands it the
 * remaining arguments. Adding an account checks everything first, then either only tests the
 * logins or saves the settings and after them the secrets. Removing also writes the settings
 * before it touches the keyring. An account has no object of its own: an incoming and an outgoing
 * server belong together when they carry the same account name.
 */
#include "config/CMail.h"
#include "config/OAuthProviders.h"
#include "engine/auth/OAuthTokens.h"
#include "engine/cli/CCliSession.h"
#include "engine/cli/CliText.h"
#include "engine/cli/CommCommands.h"
#include "engine/comm/CPop3Client.h"
#include "engine/comm/CSmtpClient.h"
#include "engine/net/CNetConnection.h"
#include "engine/setup/AccountDiscovery.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace cli {
namespace {
// "host", "host:port", "[v6 address]" or "[v6 address]:port".
bool ParseHostPort(const std::string& text, std::string& host, int& port)
{
    // "[::1]:995" gives host "::1" and port 995. Without a port the result is true and port is 0.
    std::string portText;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos)
            return false;
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':')
                return false;
            portText = text.substr(close + 2);
        }
    } else {
        const std::size_t colon = text.find(':');
        if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos)
            return false; // a bare IPv6 address needs brackets
        host = text.substr(0, colon);
        if (colon != std::string::npos)
            portText = text.substr(colon + 1);
    }
    port = 0;
    if (host.empty())
        return false;
    // "host" and "[::1]" may go without a port, but in "host:" the number was forgotten.
    if (portText.empty())
        return text.back() != ':';
    // Five digits at most keep stoi in range; the last test then refuses 0 and 65536 to 99999.
    if (!IsNumber(portText) || portText.size() > 5)
        return false;
    port = std::stoi(portText);
    return port > 0 && port < 65536;
}

bool ParseSecurity(const std::string& text, EServerSecurity& security)
{
    if (text == "none")
        security = SEC_NONE;
    else if (text == "starttls")
        security = SEC_STARTTLS;
    else if (text == "tls")
        security = SEC_TLS;
    else
        return false;
    return true;
}

const char* SecurityName(EServerSecurity s)
{
    switch (s) {
    case SEC_NONE:
        return "none";
    case SEC_STARTTLS:
        return "starttls";
    case SEC_TLS:
        return "tls";
    }
    // Only a value outside the enumeration gets here.
    return "tls";
}

// The reverse of ParseHostPort: a colon in the host means IPv6, so "::1" with port 995 becomes
// "[::1]:995". Empty when no host is set.
std::string HostPort(const CMailServer& s)
{
    if (s.GetIncomingServer().empty())
        return {};
    const bool v6 = s.GetIncomingServer().find(':') != std::string::npos;
    return (v6 ? "[" + s.GetIncomingServer() + "]" : s.GetIncomingServer()) + ":" +
           std::to_string(s.GetPortNumber());
}

// The limit of 200 counts bytes, not letters. The cast keeps UTF-8 bytes from turning negative and
// being taken for control characters.
bool ValidAccountName(const std::string& name)
{
    return !name.empty() && name.size() <= 200 && std::none_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
}

// A server's answer may span several lines; breaks and tabs become spaces so that each server
// keeps one line of two columns. An empty text becomes "failed", so the reason is never blank.
std::string OneLineText(std::string s)
{
    for (char& c : s)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return s.empty() ? std::string("failed") : s;
}

// "Found by SOURCE:", the notes, then one line per role: role, host:port, security, user[, oauth2].
std::string DescribeDiscovery(const TDiscovery& found)
{
    std::string text = "Found by " + found.source + ":\n";
    for (const std::string& note : found.notes)
        text += "  " + note + "\n";
    const auto show = [&](const char* role, const TFoundServer& f) {
        // A role that was not found gets no line.
        if (f.found())
            text += std::string("  ") + role + "\t" + f.host + ":" + std::to_string(f.port) + "\t" +
                    SecurityName(f.security) + "\t" + f.user + (f.oauth2 ? "\toauth2" : "") + "\n";
    };
    show("pop3", found.pop3);
    show("smtp", found.smtp);
    if (!found.provider.empty())
        text += "  provider\t" + found.provider + "\n";
    return text;
}

// Logs in and out on each server with the typed password (nothing is stored), one line per
// server: "pop3\tok" or "pop3\tthe reason".
int TestLogins(const CMailServer* pop3, const CMailServer* smtp, const std::string& password)
{
    CCancelToken cancel;
    bool allOk = true;
    std::string text;
    if (pop3 != nullptr) {
        CPop3Client pop(cancel, 20);
        bool ok = pop.Connect(pop3->GetIncomingServer(), pop3->GetPortNumber(), pop3->GetSecurity(),
                              pop3->GetPinnedCertificate());
        // With OAuth2 there is no password to try, so a server that answers counts as a pass and
        // allOk stays as it is. If the connection failed, the other branch reports it, because its
        // && chain then skips the login.
        if (ok && pop3->GetAuthMethod() == AUTHM_OAUTH2) {
            text += "pop3\tthe server answers; sign in to test the login\n";
            pop.Quit();
        } else {
            // The first step that fails ends the chain, and a failed Quit also fails the test.
            ok = ok && pop.Login(pop3->GetUserName(), password) && pop.Quit();
            text += std::string("pop3\t") + (ok ? "ok" : OneLineText(pop.FailureText())) + "\n";
            allOk = allOk && ok;
        }
    }
    // Tested even when POP3 failed, so one run reports on both servers; one failure is enough for
    // EX_FAILED.
    if (smtp != nullptr) {
        CSmtpClient client(cancel, 20);
        bool ok = client.Connect(smtp->GetIncomingServer(), smtp->GetPortNumber(), smtp->GetSecurity(),
                                 smtp->GetPinnedCertificate());
        if (ok && smtp->GetAuthMethod() == AUTHM_OAUTH2) {
            text += "smtp\tthe server answers; sign in to test the login\n";
            client.Quit();
        } else {
            // A server that offers no authentication passes without a login.
            ok = ok && (!client.AuthOffered() || client.Authenticate(smtp->GetUserName(), password)) &&
                 client.Quit();
            text += std::string("smtp\t") + (ok ? "ok" : OneLineText(client.FailureText())) + "\n";
            allOk = allOk && ok;
        }
    }
    std::fputs(text.c_str(), stdout);
    return allOk ? EX_OK : EX_FAILED;
}

int AccountDiscover(const Args& args)
{
    if (args.size() != 1)
        return UsageError("account discover takes one ADDRESS");
    TDiscovery found;
    std::string why;
    CCancelToken cancel;
    if (!DiscoverAccount(args[0], cancel, found, why)) {
        PrintError(why);
        return EX_FAILED;
    }
    std::fputs(DescribeDiscovery(found).c_str(), stdout);
    return EX_OK;
}

// Works in stages: read the options, fill gaps by discovery, check the combinations, build both
// servers, read the secret, and only then change the profile. An early return before the first
// push_back therefore leaves the profile untouched. Keep new checks above that point.
int AccountAdd(CCliSession& s, const Args& args)
{
    std::string name, pop3, smtp, securityText = "tls", user, address, displayName, certFile;
    std::string authText = "password", provider, clientId, autoAddress;
    // The Given flags record that an option was typed, which its value cannot tell: "--security
    // tls" leaves the same text as the default.
    bool deleteAfter = false, passwordStdin = false, displayNameGiven = false, secretStdin = false;
    bool allowPlain = false, authGiven = false, securityGiven = false, testOnly = false;
    std::string pop3SecurityText, smtpSecurityText;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it again as an option or a NAME. A value may itself start with a dash. False when
        // the list ends here.
        const auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        bool ok = true;
        if (a == "--pop3")
            ok = value(pop3);
        else if (a == "--smtp")
            ok = value(smtp);
        else if (a == "--security")
            ok = securityGiven = value(securityText);
        else if (a == "--user")
            ok = value(user);
        else if (a == "--address")
            ok = value(address);
        else if (a == "--display-name")
            ok = displayNameGiven = value(displayName);
        else if (a == "--trust-cert")
            ok = value(certFile);
        else if (a == "--auth")
            ok = authGiven = value(authText);
        else if (a == "--auto")
            ok = value(autoAddress);
        else if (a == "--allow-plain")
            allowPlain = true;
        else if (a == "--test")
            testOnly = true;
        else if (a == "--pop3-security")
            ok = value(pop3SecurityText);
        else if (a == "--smtp-security")
            ok = value(smtpSecurityText);
        else if (a == "--provider")
            ok = value(provider);
        else if (a == "--client-id")
            ok = value(clientId);
        else if (a == "--client-secret-stdin")
            secretStdin = true;
        else if (a == "--delete-after-download")
            deleteAfter = true;
        else if (a == "--password-stdin")
            passwordStdin = true;
        else if (a.size() > 1 && a[0] == '-')
            return UsageError("account add: unknown option " + a);
        else if (name.empty())
            name = a;
        else
            return UsageError("account add: one NAME only");
        // One check serves every option with a value. The reference a still names the option,
        // although value() may have moved i.
        if (!ok)
            return UsageError("account add: " + a + " needs a value");
    }
    if (!ValidAccountName(name))
        return UsageError("account add needs a NAME (no control characters)");
    EServerSecurity pop3Security = SEC_TLS, smtpSecurity = SEC_TLS;
    if (!autoAddress.empty()) {
        if (!pop3.empty() || !smtp.empty() || securityGiven)
            return UsageError("account add: --auto finds --pop3, --smtp and --security itself");
        TDiscovery found;
        std::string why;
        CCancelToken cancel;
        if (!DiscoverAccount(autoAddress, cancel, found, why)) {
            PrintError(why);
            return EX_FAILED;
        }
        std::fputs(DescribeDiscovery(found).c_str(), stdout);
        // --allow-plain matters only for servers that discovery chose; without --auto the security
        // comes from the command line or its default.
        if (found.plainText && !allowPlain) {
            PrintError(
                "a server found speaks plain text only, so the password would cross the network readable; "
                "add --allow-plain to use it anyway");
            return EX_FAILED;
        }
        // Discovery may find only one of the roles; the other text then stays empty and that
        // server is not set up.
        if (found.pop3.found()) {
            pop3 = found.pop3.host + ":" + std::to_string(found.pop3.port);
            pop3Security = found.pop3.security;
        }
        if (found.smtp.found()) {
            smtp = found.smtp.host + ":" + std::to_string(found.smtp.port);
            smtpSecurity = found.smtp.security;
        }
        // What was typed wins over what was found. Both servers get the same user name, so the
        // POP3 one is preferred and the SMTP one is used only when no POP3 server was found.
        if (user.empty())
            user = found.pop3.found() ? found.pop3.user : found.smtp.user;
        if (address.empty())
            address = autoAddress;
        // A found provider switches the account to oauth2 unless --auth was typed. With "--auth
        // password" the provider is not taken over either, so the check below that ties --provider
        // to oauth2 does not trip over it.
        if (!found.provider.empty() && !authGiven) {
            authText = "oauth2";
            if (provider.empty())
                provider = found.provider;
        }
    }
    if (pop3.empty() && smtp.empty())
        return UsageError("account add: give --pop3 HOST:PORT, --smtp HOST:PORT or both");
    EServerSecurity security = SEC_TLS;
    if (!ParseSecurity(securityText, security))
        return UsageError("account add: --security is none, starttls or tls");
    // Three layers decide the security: --security for both servers, or the discovered values with
    // --auto, and on top of either the option for one server. So "--security tls --smtp-security
    // starttls" gives tls for POP3 and starttls for SMTP.
    if (autoAddress.empty())
        pop3Security = smtpSecurity = security;
    if ((!pop3SecurityText.empty() && !ParseSecurity(pop3SecurityText, pop3Security)) ||
        (!smtpSecurityText.empty() && !ParseSecurity(smtpSecurityText, smtpSecurity)))
        return UsageError("account add: --pop3-security and --smtp-security are none, starttls or tls");
    if (authText != "password" && authText != "oauth2")
        return UsageError("account add: --auth is password or oauth2");
    const bool oauth = authText == "oauth2";
    if (!oauth && (!provider.empty() || !clientId.empty() || secretStdin))
        return UsageError(
            "account add: --provider, --client-id and --client-secret-stdin go with --auth oauth2");
    if (oauth && passwordStdin)
        return UsageError("account add: an OAuth2 account has no password (see \"account signin\")");
    if (oauth && provider.empty())
        return UsageError("account add: --auth oauth2 needs --provider P (one of the providers file)");
    if (oauth && user.empty())
        return UsageError("account add: --auth oauth2 needs --user (the address the provider knows)");
    std::string pinned;
    if (!certFile.empty()) {
        // The one fingerprint is pinned on both servers. An unreadable file ends the command here,
        // rather than adding the account without its pin.
        pinned = CertificateFileFingerprint(certFile);
        if (pinned.empty()) {
            PrintError("cannot read a certificate from " + certFile);
            return EX_FAILED;
        }
    }

    CMail& mail = *s.Engine().GetProfile();
    std::vector<CMailServer>& servers = mail.GetServers();
    const auto known = std::find_if(servers.begin(), servers.end(),
                                    [&](const CMailServer& m) { return m.GetAccountName() == name; });
    // The outgoing server counts only when it has a host, as an empty host means that none is set.
    // A test run saves nothing, so it may use a name that is already taken.
    if (!testOnly && (known != servers.end() || (!mail.GetOutgoingServer().GetIncomingServer().empty() &&
                                                 mail.GetOutgoingServer().GetAccountName() == name))) {
        PrintError("there is already an account \"" + name + "\" (remove it first)");
        return EX_FAILED;
    }
    // Both servers carry the account's name, which is also the key of its one stored password.
    const auto configure = [&](CMailServer& server, const std::string& hostPort) {
        std::string host;
        int port = 0;
        // Parsed before the first setter, so a malformed text leaves the server object as it was.
        if (!ParseHostPort(hostPort, host, port))
            return false;
        server.SetAccountName(name);
        server.SetIncomingServer(host);
        server.SetPortNumber(port);
        server.SetSecurity(server.GetRole() == ROLE_OUTGOING_SMTP ? smtpSecurity : pop3Security);
        server.SetUserName(user);
        server.SetPinnedCertificate(pinned);
        if (oauth) {
            server.SetAuthMethod(AUTHM_OAUTH2);
            server.SetOAuthProvider(provider);
            server.SetOAuthClientId(clientId);
        }
        return true;
    };
    CMailServer incoming(ROLE_INCOMING_POP3);
    if (!pop3.empty()) {
        if (!configure(incoming, pop3))
            return UsageError("account add: --pop3 wants HOST or HOST:PORT, not \"" + pop3 + "\"");
        incoming.SetLeaveMailOnServer(!deleteAfter);
    }
    CMailServer outgoing(ROLE_OUTGOING_SMTP);
    if (!smtp.empty() && !configure(outgoing, smtp))
        return UsageError("account add: --smtp wants HOST or HOST:PORT, not \"" + smtp + "\"");
    std::string password;
    // One line of input serves as client secret or as password. The checks above allow secretStdin
    // only with oauth and passwordStdin only without it, so the two never compete for the line.
    if ((passwordStdin || secretStdin) && !ReadPasswordFromStdin(password)) {
        PrintError(secretStdin ? "no client secret on standard input" : "no password on standard input");
        return EX_FAILED;
    }
    if (oauth) {
        // Checked before anything is saved, so a provider typo leaves the profile as it was.
        TOAuthProvider resolved;
        std::string why;
        // Either server can stand for the account here, since configure gave both the same
        // provider and client id.
        if (!OAuthProviders::ForAccount(pop3.empty() ? outgoing : incoming, resolved, why)) {
            PrintError(why);
            return EX_FAILED;
        }
    }

    // After every check and before the first change, so a test run refuses what a real one would,
    // except for a name already in use.
    if (testOnly)
        return TestLogins(pop3.empty() ? nullptr : &incoming, smtp.empty() ? nullptr : &outgoing, password);

    if (!pop3.empty())
        servers.push_back(incoming);
    // Incoming servers form a list, but there is one outgoing server: this replaces the one that
    // was set, also when it carries another account's name.
    if (!smtp.empty())
        mail.SetOutgoingServer(outgoing);
    if (!address.empty())
        mail.SetName(address);
    // The flag decides, not the text, so an empty --display-name can clear the stored name.
    if (displayNameGiven)
        mail.SetSendName(displayName);
    if (!mail.Save()) {
        PrintError("the profile's settings cannot be written");
        return EX_FAILED;
    }
    // The settings are already written at this point. A keyring failure does not undo them, so the
    // message says that the account exists, and the exit code is still EX_FAILED.
    if (secretStdin) {
        std::string why;
        const CMailServer& keyed = pop3.empty() ? outgoing : incoming;
        if (!keyed.SetOAuthClientSecret(mail.GetProfileName(), password, &why)) {
            PrintError("the account was added, but its client secret could not be stored in the keyring: " +
                       why);
            return EX_FAILED;
        }
    }
    if (passwordStdin) {
        std::string why;
        const CMailServer& keyed = pop3.empty() ? outgoing : incoming;
        if (!keyed.SetAccountPassword(mail.GetProfileName(), password, &why)) {
            PrintError("the account was added, but its password could not be stored in the keyring: " + why);
            return EX_FAILED;
        }
    }
    return EX_OK;
}

int AccountList(CCliSession& s, const Args& args)
{
    if (!args.empty())
        return UsageError("account list takes no arguments");
    const CMail& mail = *s.Engine().GetProfile();
    const CMailServer& out = mail.GetOutgoingServer();
    // True once the outgoing server needs no row of its own; without a host there is nothing to
    // list from the start.
    bool outgoingListed = out.GetIncomingServer().empty();
    std::string text;
    // Columns: name, POP3 server, SMTP server, security, user, and leave or delete. Security and
    // user are those of the incoming server if there is one, else of the outgoing one, and the
    // last column is then empty. At least one of the two pointers must be set.
    const auto row = [&](const std::string& name, const CMailServer* in, const CMailServer* smtp) {
        const CMailServer& any = in ? *in : *smtp;
        text += TsvField(name) + '\t' + (in ? TsvField(HostPort(*in)) : std::string()) + '\t' +
                (smtp ? TsvField(HostPort(*smtp)) : std::string()) + '\t' + SecurityName(any.GetSecurity()) +
                '\t' + TsvField(any.GetUserName()) + '\t' +
                (in ? (in->GetLeaveMailOnServer() ? "leave" : "delete") : "") + '\n';
    };
    for (const CMailServer& in : mail.GetServers()) {
        // The outgoing server joins the first incoming one with the same name; the flag keeps it
        // out of later rows.
        const bool own = !outgoingListed && out.GetAccountName() == in.GetAccountName();
        outgoingListed = outgoingListed || own;
        row(in.GetAccountName(), &in, own ? &out : nullptr);
    }
    // No incoming server shares its name: a send-only account, which gets its own row.
    if (!outgoingListed)
        row(out.GetAccountName(), nullptr, &out);
    std::fputs(text.c_str(), stdout);
    return EX_OK;
}

int AccountRemove(CCliSession& s, const Args& args)
{
    if (args.size() != 1)
        return UsageError("account remove takes one NAME");
    const std::string& name = args[0];
    CMail& mail = *s.Engine().GetProfile();
    std::vector<CMailServer>& servers = mail.GetServers();
    const std::size_t before = servers.size();
    std::erase_if(servers, [&](const CMailServer& m) { return m.GetAccountName() == name; });
    bool found = servers.size() != before;
    if (!mail.GetOutgoingServer().GetIncomingServer().empty() &&
        mail.GetOutgoingServer().GetAccountName() == name) {
        // There is no list to erase from, so the single outgoing server is overwritten with a
        // fresh one.
        mail.SetOutgoingServer(CMailServer(ROLE_OUTGOING_SMTP));
        found = true;
    }
    if (!found) {
        PrintError("no account \"" + name + "\" (see \"maileng account list\")");
        return EX_NOT_FOUND;
    }
    // Written before the keyring is touched: if this fails, the account still on disk keeps its
    // password.
    if (!mail.Save()) {
        PrintError("the profile's settings cannot be written");
        return EX_FAILED;
    }
    // A password left behind would be taken up again by an account added later under this name.
    CMailServer keyed(ROLE_INCOMING_POP3);
    // The account's own server objects are gone from the profile by now, so a temporary one with
    // just the name addresses the keyring entries.
    keyed.SetAccountName(name);
    std::string why;
    if (!keyed.ClearAccountPassword(mail.GetProfileName(), &why)) {
        PrintError("the account was removed, but its password could not be removed from the keyring: " + why);
        return EX_FAILED;
    }
    if (!keyed.ClearOAuthRefreshToken(mail.GetProfileName(), &why)) {
        PrintError("the account was removed, but its sign-in could not be removed from the keyring: " + why);
        return EX_FAILED;
    }
    return EX_OK;
}

// Hands the address to the desktop's browser. No shell: the address is one argument of xdg-open.
void OpenInBrowser(const std::string& url)
{
    // Other schemes are ignored without a message. The prefix also means that xdg-open cannot take
    // the text for an option or a file path.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0)
        return;
    // The casts only satisfy the signature of posix_spawnp; the closing null pointer ends the
    // argument list.
    std::vector<char*> argv = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The browser's chatter must not mix with the tool's output, which scripts read.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The child must not take input either: it would compete with the tool for the same terminal
    // or pipe.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Not fatal: the address is already printed and the caller goes on to wait for the redirect.
    if (posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv.data(), environ) != 0) {
        PrintError("cannot start xdg-open: open the address above in a browser");
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // xdg-open returns once the browser has the address; reaped later by the signin's end.
    (void)pid;
}

int AccountSignIn(CCliSession& s, const Args& args)
{
    std::string name;
    bool browser = true;
    int timeout = 300;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--no-browser") {
            browser = false;
        } else if (a == "--timeout") {
            // Six digits at most keep stoi in range. The value is tested before i moves, so 0,
            // "abc" and a missing value all end in the same message.
            if (i + 1 >= args.size() || !IsNumber(args[i + 1]) || args[i + 1].size() > 6 ||
                std::stoi(args[i + 1]) <= 0)
                return UsageError("account signin: --timeout needs a number of seconds");
            timeout = std::stoi(args[++i]);
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError("account signin: unknown option " + a);
        } else if (name.empty()) {
            name = a;
        } else {
            return UsageError("account signin takes one NAME");
        }
    }
    if (name.empty())
        return UsageError("account signin takes one NAME");
    const CMail& mail = *s.Engine().GetProfile();
    const CMailServer* account = nullptr;
    for (const CMailServer& m : mail.GetServers())
        if (m.GetAccountName() == name)
            account = &m;
    // The outgoing server stands for the account only when no incoming one has the name, as with a
    // send-only account.
    if (account == nullptr && mail.GetOutgoingServer().GetAccountName() == name &&
        !mail.GetOutgoingServer().GetIncomingServer().empty())
        account = &mail.GetOutgoingServer();
    if (account == nullptr) {
        PrintError("no account \"" + name + "\" (see \"maileng account list\")");
        return EX_NOT_FOUND;
    }
    // The user's patience bounds the token exchange too, not only the browser.
    OAuthTokens::SetTokenTimeout(std::min(timeout, 30));
    OAuthTokens::CSignIn signIn;
    std::string error;
    // Has to succeed before Url is read or Finish is called, since it builds the address and
    // starts listening for the redirect.
    if (!signIn.Start(*account, mail.GetProfileName(), error)) {
        PrintError(error);
        return EX_FAILED;
    }
    std::printf("Sign in at this address:\n%s\n", signIn.Url().c_str());
    if (!browser)
        std::printf(
            "Waiting for the browser; if it runs on another machine, paste the address it ends on here.\n");
    // Finish blocks, and output to a pipe is buffered: without the flush a reader would not see
    // the address until the wait was over.
    std::fflush(stdout);
    if (browser)
        OpenInBrowser(signIn.Url());
    CCancelToken cancel;
    // Standard input is handed over for pasting only with --no-browser, where the redirect may end
    // on a machine that cannot reach this listener.
    const bool ok = signIn.Finish(cancel, timeout, browser ? -1 : STDIN_FILENO, error);
    // Collects children that have ended, such as xdg-open, without waiting for one that still
    // runs.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    if (!ok) {
        PrintError("the sign-in failed: " + error);
        return EX_FAILED;
    }
    std::printf("Signed in.\n");
    return EX_OK;
}
} // namespace

// Reads one line, with a prompt and without echo at a terminal, and without either from a pipe.
// False at the end of input and for an empty line, so no caller goes on with an empty secret.
bool ReadPasswordFromStdin(std::string& password)
{
    termios saved{};
    const bool terminal = ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        // On stderr, so that captured output holds only results.
        std::fputs("Password: ", stderr);
        std::fflush(stderr);
    }
    const bool ok = static_cast<bool>(std::getline(std::cin, password));
    // Done whether or not a line was read, or the user's shell would be left without echo. The
    // line feed replaces the one that was typed but not shown.
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    // getline removes only the line feed; the carriage return of a CRLF line would otherwise
    // become part of the password.
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    return ok && !password.empty();
}

int CmdAccount(CCliSession& s, const Args& args)
{
    if (args.empty())
        return UsageError("account needs add, list, remove, signin or discover");
    const Args rest(args.begin() + 1, args.end());
    if (args[0] == "add")
        return AccountAdd(s, rest);
    if (args[0] == "list")
        return AccountList(s, rest);
    if (args[0] == "remove")
        return AccountRemove(s, rest);
    if (args[0] == "signin")
        return AccountSignIn(s, rest);
    // The only action that goes without the session, as discovery reads nothing from the profile.
    if (args[0] == "discover")
        return AccountDiscover(rest);
    return UsageError("account: unknown action \"" + args[0] + "\"");
}
} // namespace cli
