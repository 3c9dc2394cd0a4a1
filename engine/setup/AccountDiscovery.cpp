/*
 * Finds the POP3 and SMTP servers for a mail address. DiscoverAccount asks four sources in turn:
 * an autoconfig document fetched over https, DNS SRV records, the table of known providers, and
 * test connections to usual host names. The first one to set out.source ends the search, so a
 * later source does not fill a role that an earlier one left empty. The SRV answers are fetched
 * before everything else, because they can also replace a plain-text server from the document. A
 * last pass supplies missing user names and flags unencrypted servers.
 */
#include "engine/setup/AccountDiscovery.h"

#include "config/OAuthProviders.h"
#include "engine/comm/CPop3Client.h"
#include "engine/comm/CSmtpClient.h"
#include "engine/setup/CLookup.h"

#include <algorithm>
#include <cstring>
#include <curl/curl.h>
#include <mutex>

namespace {

std::string Lower(std::string s)
{
    // The cast matters: std::tolower is undefined for the negative values a plain char can hold.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Decodes the five named entities, then trims. The ampersand comes last: decoded first, it could
// form a new entity out of text that was escaped twice, and that would be decoded again. Numeric
// references stay as they are.
std::string XmlText(std::string s)
{
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities) {
        std::size_t pos = 0;
        while ((pos = s.find(from, pos)) != std::string::npos) {
            s.replace(pos, std::strlen(from), to);
            pos += std::strlen(to);
        }
    }
    const std::size_t a = s.find_first_not_of(" \t\r\n");
    const std::size_t b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Each <tag ...>...</tag> of xml: the opening tag's attributes and the inner text.
std::vector<std::pair<std::string, std::string>> Elements(const std::string& xml, const std::string& tag)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t pos = 0;
    while ((pos = xml.find("<" + tag, pos)) != std::string::npos) {
        const std::size_t after = pos + 1 + tag.size();
        // The name must end here, or a search for "port" would also match an element called
        // "portal".
        if (after >= xml.size() ||
            (xml[after] != '>' && xml[after] != ' ' && xml[after] != '\t' && xml[after] != '\n')) {
            pos = after;
            continue;
        }
        const std::size_t close = xml.find('>', after);
        // The inner text runs to the first closing tag of that name, so an element nested in
        // another of the same name is not told apart.
        const std::size_t end = close == std::string::npos ? close : xml.find("</" + tag + ">", close);
        if (end == std::string::npos)
            break;
        out.emplace_back(xml.substr(after, close - after), xml.substr(close + 1, end - close - 1));
        pos = end;
    }
    return out;
}

// Takes the first match at any depth. A missing element and an empty one both give an empty
// string, which ParseAutoconfig turns into port 0 and skips.
std::string Child(const std::string& inner, const std::string& tag)
{
    const auto e = Elements(inner, tag);
    return e.empty() ? std::string() : XmlText(e.front().second);
}

std::string Attribute(const std::string& attrs, const std::string& name)
{
    for (const char q : {'"', '\''}) {
        const std::size_t p = attrs.find(name + "=" + q);
        if (p != std::string::npos) {
            // The 2 steps over the equals sign and the opening quote; the value ends at the next
            // quote of the same kind.
            const std::size_t start = p + name.size() + 2;
            const std::size_t end = attrs.find(q, start);
            if (end != std::string::npos)
                return attrs.substr(start, end - start);
        }
    }
    return {};
}

// Orders the kinds of security so that Keep can compare them; higher is stronger.
int Rank(EServerSecurity s)
{
    return s == SEC_TLS ? 2 : s == SEC_STARTTLS ? 1 : 0;
}

// Replaces the placeholders of autoconfig documents: for user ann at example.org the local part is
// "ann" and the domain "example.org". Without an @, at is npos and at + 1 wraps to 0, so both
// parts become the whole address.
std::string Fill(std::string s, const std::string& address)
{
    const std::size_t at = address.rfind('@');
    const std::pair<std::string, std::string> subs[] = {{"%EMAILADDRESS%", address},
                                                        {"%EMAILLOCALPART%", address.substr(0, at)},
                                                        {"%EMAILDOMAIN%", address.substr(at + 1)}};
    for (const auto& [from, to] : subs) {
        std::size_t pos = 0;
        while ((pos = s.find(from, pos)) != std::string::npos) {
            s.replace(pos, from.size(), to);
            // Skips the inserted text, so an address containing the placeholder itself cannot keep
            // the loop going for ever.
            pos += to.size();
        }
    }
    return s;
}

// "pop.example.org:995:tls" gives that host, port 995 and SEC_TLS. s is written even when the
// result is false, so callers pass a scratch object and copy it on success.
bool ParseHostPortSecurity(const std::string& text, TFoundServer& s)
{
    // host:port:tls|starttls|none, as the providers file writes it.
    const std::size_t a = text.find(':');
    const std::size_t b = a == std::string::npos ? a : text.find(':', a + 1);
    if (b == std::string::npos)
        return false;
    s.host = text.substr(0, a);
    s.port = std::atoi(text.substr(a + 1, b - a - 1).c_str());
    const std::string sec = text.substr(b + 1);
    s.security = sec == "tls" ? SEC_TLS : sec == "starttls" ? SEC_STARTTLS : SEC_NONE;
    return !s.host.empty() && s.port > 0 && s.port < 65536;
}

// Write callback for curl. Returning fewer bytes than were offered makes curl fail the transfer,
// so a body over 256 KiB (262144 bytes) makes Fetch return false instead of filling memory.
std::size_t Collect(char* data, std::size_t size, std::size_t n, void* user)
{
    auto* body = static_cast<std::string*>(user);
    if (body->size() + size * n > std::size_t{256} * 1024)
        return 0;
    body->append(data, size * n);
    return size * n;
}

// An https GET; only a 200 counts. Redirects are followed within https only.
bool Fetch(const std::string& url, const std::string& host, const CLookup& lookup, std::string& body)
{
    // The global setup must run once before any handle is used, also when several threads get here
    // together.
    static std::once_flag init;
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return false;
    body.clear();
    curl_slist* connectTo = nullptr;
    const std::string to = lookup.ConnectTo(host, 443);
    // The entry changes only where the connection goes; the URL, the Host header and the
    // certificate check keep the original name. curl does not copy the list, so it is freed only
    // after the transfer.
    if (!to.empty())
        connectTo = curl_slist_append(nullptr, (host + ":443:" + to).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
    // Keeps curl from using signals for timeouts, which would be unsafe in a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Limits the whole transfer to 15 seconds, redirects included.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    if (connectTo != nullptr)
        curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo);
    if (!lookup.CaFile().empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, lookup.CaFile().c_str());
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(connectTo);
    curl_easy_cleanup(curl);
    return rc == CURLE_OK && status == 200;
}

// SRV for one role: the TLS service first, then the STARTTLS one.
TFoundServer FromSrv(const CLookup& lookup, const std::string& domain, const char* tlsService,
                     const char* startService)
{
    TFoundServer s;
    for (const auto& [service, security] :
         {std::pair<const char*, EServerSecurity>{tlsService, SEC_TLS}, {startService, SEC_STARTTLS}}) {
        // Takes the first usable record in the order the lookup delivers them; for example.org the
        // first name asked is "_pop3s._tcp.example.org". The STARTTLS service is queried only if
        // the TLS one gave nothing usable.
        for (const TSrvRecord& r : lookup.Srv(std::string(service) + "._tcp." + domain)) {
            if (r.target.empty() || r.port <= 0)
                continue;
            s.host = r.target;
            s.port = r.port;
            s.security = security;
            return s;
        }
    }
    return s;
}

// Connects (CAPA or EHLO only, no login) and tells whether the server answers with that security.
template <typename Client>
bool Answers(const CLookup& lookup, const CCancelToken& cancel, const TFoundServer& s)
{
    Client client(cancel, 10);
    std::string host = s.host;
    int port = s.port;
    // A substitute such as "localhost:2110" is split at its last colon and used for this
    // connection only. s keeps the real name and port, which are what Probe reports.
    const std::string to = lookup.ConnectTo(s.host, s.port);
    if (!to.empty()) {
        host = to.substr(0, to.rfind(':'));
        port = std::atoi(to.substr(to.rfind(':') + 1).c_str());
    }
    const bool ok = client.Connect(host, port, s.security, {});
    client.Abort();
    return ok;
}

// The ports form the outer loop, so all hosts are tried with the strongest security before any is
// tried with a weaker one. The first server that answers is returned; a cancel is checked before
// each attempt and gives an empty result.
template <typename Client>
TFoundServer Probe(const CLookup& lookup, const CCancelToken& cancel, const std::vector<std::string>& hosts,
                   const std::vector<std::pair<int, EServerSecurity>>& tries)
{
    for (const auto& [port, security] : tries) {
        for (const std::string& h : hosts) {
            if (cancel.IsCancelled())
                return {};
            TFoundServer s;
            s.host = h;
            s.port = port;
            s.security = security;
            if (Answers<Client>(lookup, cancel, s))
                return s;
        }
    }
    return {};
}

// Replaces only on a strictly higher rank, so among equally secure servers the first one in the
// document stays.
void Keep(TFoundServer& into, const TFoundServer& found)
{
    if (found.found() && (!into.found() || Rank(found.security) > Rank(into.security)))
        into = found;
}

} // namespace

// Resets and fills only the two servers in out and leaves its other fields alone. One usable
// server is enough for true.
bool ParseAutoconfig(const std::string& xml, const std::string& address, TDiscovery& out)
{
    out.pop3 = {};
    out.smtp = {};
    // Goes through all elements of one kind and lets Keep choose: after a POP3 entry with STARTTLS
    // on 110 (rank 1), one with ssl on 995 (rank 2) replaces it. Entries of other types, such as
    // imap, are passed over.
    const auto read = [&](const char* element, const char* type, TFoundServer& into) {
        for (const auto& [attrs, inner] : Elements(xml, element)) {
            if (Lower(Attribute(attrs, "type")) != type)
                continue;
            TFoundServer s;
            s.host = Child(inner, "hostname");
            s.port = std::atoi(Child(inner, "port").c_str());
            const std::string socket = Lower(Child(inner, "socketType"));
            // In these documents "ssl" means TLS from the first byte, the same as "tls" here. A
            // missing or unknown value counts as unencrypted.
            s.security = socket == "ssl" || socket == "tls" ? SEC_TLS
                         : socket == "starttls"             ? SEC_STARTTLS
                                                            : SEC_NONE;
            s.user = Fill(Child(inner, "username"), address);
            for (const auto& a : Elements(inner, "authentication"))
                if (Lower(XmlText(a.second)) == "oauth2")
                    s.oauth2 = true;
            // Drops an entry whose host is not a bare name or whose port is out of range,
            // including port 0 from missing or non-numeric text; the remaining entries are still
            // read.
            if (s.host.empty() || s.host.find_first_of(" \t/") != std::string::npos || s.port <= 0 ||
                s.port > 65535)
                continue;
            s.host = Fill(s.host, address);
            Keep(into, s);
        }
    };
    read("incomingServer", "pop3", out.pop3);
    read("outgoingServer", "smtp", out.smtp);
    return out.pop3.found() || out.smtp.found();
}

bool DiscoverAccount(const std::string& address, const CCancelToken& cancel, TDiscovery& out,
                     std::string& error)
{
    out = {};
    const std::size_t at = address.rfind('@');
    const std::string domain = at == std::string::npos ? std::string() : Lower(address.substr(at + 1));
    // The domain becomes part of host names, DNS queries and URLs below, so only letters, digits,
    // dots and hyphens pass. It must contain a dot but not start with one, and a missing @ shows
    // up as an empty domain.
    if (at == 0 || domain.empty() ||
        domain.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-") != std::string::npos ||
        domain.front() == '.' || domain.find('.') == std::string::npos) {
        error = "\"" + address + "\" is not a mail address this program can look up.";
        return false;
    }
    const CLookup lookup;
    const TFoundServer srvPop = FromSrv(lookup, domain, "_pop3s", "_pop3");
    const TFoundServer srvSmtp = FromSrv(lookup, domain, "_submissions", "_submission");

    // 1. The autoconfig document, from the domain's own https servers only.
    const std::string urls[][2] = {
        {"autoconfig." + domain,
         "https://autoconfig." + domain + "/mail/config-v1.1.xml?emailaddress=" + address},
        {domain, "https://" + domain + "/.well-known/autoconfig/mail/config-v1.1.xml"}};
    for (const auto& [host, url] : urls) {
        std::string body;
        TDiscovery doc;
        // doc is new for each URL, so a failed fetch or an unusable document leaves nothing behind
        // in out.
        if (cancel.IsCancelled() || !Fetch(url, host, lookup, body) || !ParseAutoconfig(body, address, doc))
            continue;
        // A document offering only plain text does not overrule SRV's encrypted answer.
        for (auto [mine, srv] :
             {std::pair<TFoundServer*, const TFoundServer*>{&doc.pop3, &srvPop}, {&doc.smtp, &srvSmtp}}) {
            if (mine->found() && mine->security == SEC_NONE && srv->found()) {
                out.notes.push_back(
                    "The autoconfig document offers " + mine->host +
                    " in plain text only; the DNS offers an encrypted server, which is used.");
                // SRV records carry no user name, so the one from the document is saved and put
                // back after the copy.
                const std::string user = mine->user;
                *mine = *srv;
                mine->user = user;
            }
        }
        out.pop3 = doc.pop3;
        out.smtp = doc.smtp;
        out.source = "autoconfig";
        break;
    }
    // 2. SRV records.
    if (out.source.empty() && (srvPop.found() || srvSmtp.found())) {
        out.pop3 = srvPop;
        out.smtp = srvSmtp;
        out.source = "dns";
    }
    // 3. The providers file's table.
    if (out.source.empty()) {
        for (const TOAuthProvider& p : OAuthProviders::All()) {
            // The spaces on both sides make this a whole-word match: "example.org" is not found in
            // an entry for "myexample.org".
            const std::string spaced = " " + p.domains + " ";
            if (spaced.find(" " + domain + " ") == std::string::npos)
                continue;
            TFoundServer pop, smtp;
            if (ParseHostPortSecurity(p.pop3, pop))
                out.pop3 = pop;
            if (ParseHostPortSecurity(p.smtp, smtp))
                out.smtp = smtp;
            out.provider = p.name;
            out.pop3.oauth2 = out.smtp.oauth2 = true;
            out.source = "table";
            break;
        }
    }
    // 4. Probing the usual names, encrypted first; plain text last.
    if (out.source.empty()) {
        // At worst this makes nine POP3 connections (three names, three port and security pairs)
        // and six for SMTP, which is why it is the last resort.
        out.pop3 = Probe<CPop3Client>(lookup, cancel, {"pop." + domain, "pop3." + domain, "mail." + domain},
                                      {{995, SEC_TLS}, {110, SEC_STARTTLS}, {110, SEC_NONE}});
        out.smtp = Probe<CSmtpClient>(lookup, cancel, {"smtp." + domain, "mail." + domain},
                                      {{465, SEC_TLS}, {587, SEC_STARTTLS}, {587, SEC_NONE}});
        if (out.pop3.found() || out.smtp.found())
            out.source = "probe";
    }
    // An empty source means that nothing was found. A cancel ends up here too, as the fetches and
    // probes it skips set no source.
    if (out.source.empty()) {
        error = cancel.IsCancelled() ? "The search was cancelled."
                                     : "No mail servers were found for " + domain + ": enter them by hand.";
        return false;
    }
    for (TFoundServer* s : {&out.pop3, &out.smtp}) {
        if (!s->found())
            continue;
        // Only the autoconfig document can supply a user name; for the other sources the full
        // address is the login.
        if (s->user.empty())
            s->user = address;
        // One unencrypted server, in either role, is enough to set the flag.
        if (s->security == SEC_NONE)
            out.plainText = true;
    }
    return true;
}
