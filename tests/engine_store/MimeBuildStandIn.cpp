// Stand-in for the message builder until the real one exists (see CMakeLists.txt): just enough
// of a message for the store's tests.
#include "mime/MimeMessage.h"

namespace mime
{
namespace
{
std::string Addr(const TAddress& a)
{
    return a.name.empty() ? a.address : "\"" + a.name + "\" <" + a.address + ">";
}
// The separator goes in front of an address once s already holds text, so two addresses become "a,
// b" and an empty list gives an empty string.
std::string List(const std::vector<TAddress>& l)
{
    std::string s;
    for (const auto& a : l)
        s += (s.empty() ? "" : ", ") + Addr(a);
    return s;
}
}  // namespace

bool BuildMessage(const TDraftSpec& spec, std::string& raw)
{
    std::string r = "From: " + Addr(spec.from) + "\r\n";
    if (!spec.to.empty())
        r += "To: " + List(spec.to) + "\r\n";
    if (!spec.cc.empty())
        r += "Cc: " + List(spec.cc) + "\r\n";
    if (!spec.bcc.empty())
        r += "Bcc: " + List(spec.bcc) + "\r\n";
    r += "Subject: " + spec.subject + "\r\nDate: Mon, 1 Jan 2024 10:00:00 +0000\r\nMIME-Version: 1.0\r\n";
    if (!spec.inReplyTo.empty())
        r += "In-Reply-To: <" + spec.inReplyTo + ">\r\n";
    // Extra headers have to come before the Content-Type line, because the blank line written
    // after it ends the header block.
    for (const auto& [n, v] : spec.extraHeaders)
        r += n + ": " + v + "\r\n";
    if (spec.attachments.empty()) {
        r += "Content-Type: text/plain; charset=utf-8\r\n\r\n" + spec.textBody;
    } else {
        r += "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
             spec.textBody + "\r\n";
        for (const auto& a : spec.attachments)
            r += "--b1\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"" +
                 a.name + "\"\r\n\r\n" + a.data + "\r\n";
        // The closing delimiter carries two more dashes than the "--b1" that opens a part, and
        // tells a reader that no further part follows.
        r += "--b1--\r\n";
    }
    raw = r;
    return true;
}

bool BuildReply(std::string_view originalRaw, bool all, const std::string& ownAddress, TDraftSpec& out)
{
    const TParsedHeaders h = ParseHeaders(originalRaw);
    // Reply-To takes precedence over From. This assignment replaces any recipients already in
    // out.to, while the reply-to-all loops below append to out.to and out.cc.
    out.to = h.replyTo.empty() ? std::vector<TAddress>{h.from} : h.replyTo;
    if (all) {
        for (const auto& a : h.to)
            if (a.address != ownAddress)
                out.to.push_back(a);
        for (const auto& a : h.cc)
            if (a.address != ownAddress)
                out.cc.push_back(a);
    }
    // Position 0 as the search start limits the match to the beginning: "Re: x" stays as it is and
    // "x" becomes "Re: x".
    out.subject = h.subject.rfind("Re: ", 0) == 0 ? h.subject : "Re: " + h.subject;
    std::string body;
    GetBody(originalRaw, BF_TEXT, body);
    out.textBody = "> " + body;
    out.inReplyTo = h.messageId;
    out.from.address = ownAddress;
    return true;
}

bool BuildForward(std::string_view originalRaw, TDraftSpec& out)
{
    const TParsedHeaders h = ParseHeaders(originalRaw);
    out.subject = "Fw: " + h.subject;
    GetBody(originalRaw, BF_TEXT, out.textBody);
    // Attachment data is fetched by the index the listing reports, so name and bytes belong to the
    // same part.
    for (const auto& p : ListAttachments(originalRaw)) {
        TDraftAttachment a;
        a.name = p.fileName;
        GetAttachmentData(originalRaw, p.index, a.data);
        out.attachments.push_back(a);
    }
    return true;
}
}  // namespace mime
