// Building messages: drafts, replies, forwards.

#include "config/FileUtil.h"
#include "engine/mime/Charset.h"
#include "engine/mime/MimeMessage.h"
#include "engine/mime/MimeParsed.h"
#include "engine/mime/MimeTypes.h"

#include <algorithm>
#include <ctime>

namespace mime {
namespace {

// Header text is one line: CR, LF and other controls would let a value start a new field.
std::string OneLine(std::string_view s)
{
    // MakeValidUtf8 runs first, so the loop sees well-formed text. Controls become spaces one for
    // one: "a\r\nb" turns into "a", two spaces, "b".
    std::string out = MakeValidUtf8(s);
    // The cast matters where char is signed: without it the bytes of a multi-byte UTF-8 character
    // would be negative, compare below 0x20 and be blanked.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return out;
}

// Reduces one Message-ID or mail address to its bare form by dropping spaces, controls and angle
// brackets: " <a@b> " becomes "a@b". Callers add the brackets back where a header needs them. Pass
// one id at a time, because with the separators gone several would run together. The result can be
// empty, which callers test for.
std::string CleanId(std::string_view id)
{
    std::string out;
    for (char c : MakeValidUtf8(id))
        if (static_cast<unsigned char>(c) > 0x20 && c != 0x7F && c != '<' && c != '>')
            out += c;
    return out;
}

// A header name may hold only printable ASCII without space or colon, since the colon ends the
// name in the written header. Names longer than 76 characters are refused too.
bool IsValidFieldName(const std::string& name)
{
    if (name.empty() || name.size() > 76)
        return false;
    for (unsigned char c : name)
        if (c <= 32 || c >= 127 || c == ':')
            return false;
    return true;
}

// Fields the builder writes itself; an extra header must not contradict them.
bool IsReservedField(const std::string& name)
{
    static const char* const kReserved[] = {"from",
                                            "to",
                                            "cc",
                                            "bcc",
                                            "subject",
                                            "date",
                                            "message-id",
                                            "mime-version",
                                            "in-reply-to",
                                            "references",
                                            "content-type",
                                            "content-transfer-encoding",
                                            "content-disposition",
                                            "sender"};
    std::string lower(name);
    // Folds ASCII letters by hand, so the result doesn't depend on the locale; the table above
    // must therefore stay in lower case.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return std::find(std::begin(kReserved), std::end(kReserved), lower) != std::end(kReserved);
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Appends one mailbox per address to a list that stays owned by the message. An entry whose
// address is empty after CleanId is left out, even if it has a name.
void AddAddresses(InternetAddressList* list, const std::vector<TAddress>& addresses)
{
    for (const TAddress& a : addresses) {
        const std::string addr = CleanId(a.address);
        if (addr.empty())
            continue;
        const std::string name = OneLine(a.name);
        auto mailbox =
            gmw::GPtr<InternetAddress>::Adopt(internet_address_mailbox_new(name.c_str(), addr.c_str()));
        // The display name is UTF-8 after OneLine, so GMime is told to encode it as that.
        internet_address_set_charset(mailbox.get(), "utf-8");
        internet_address_list_add(list, mailbox.get()); // the list takes its own reference
    }
}

// The part after the last '@', or "" when there is no '@' or when a character other than ASCII
// letters, digits, '.' and '-' occurs. BuildMessage uses it for the right side of a generated
// Message-ID and has a fallback for "".
std::string Domain(const std::string& address)
{
    const std::size_t at = address.rfind('@');
    if (at == std::string::npos)
        return {};
    std::string d = address.substr(at + 1);
    for (char c : d)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '-'))
            return {};
    return d;
}

// Brings line ends to a single LF and drops NUL bytes: "a\r\nb\rc" becomes "a\nb\nc". The result
// is valid UTF-8, which TextPart relies on when it declares the charset.
std::string NormaliseText(std::string_view s)
{
    std::string out;
    const std::string valid = MakeValidUtf8(s);
    out.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i) {
        if (valid[i] == '\r') {
            out += '\n';
            // Skips the LF of a CRLF pair, which would otherwise count as a second line break.
            if (i + 1 < valid.size() && valid[i + 1] == '\n')
                ++i;
        } else if (valid[i] != '\0') {
            out += valid[i];
        }
    }
    return out;
}

// Makes a text/plain or text/html leaf, depending on subtype. The caller owns the returned
// reference.
gmw::GPtr<GMimeObject> TextPart(const char* subtype, const std::string& text)
{
    auto part = gmw::GPtr<GMimeObject>::Adopt(GMIME_OBJECT(g_mime_text_part_new_with_subtype(subtype)));
    GMimePart* p = GMIME_PART(part.get());
    // Always UTF-8 (GMime's own choice would pick a different charset per message).
    const std::string utf8 = NormaliseText(text);
    auto stream = gmw::GPtr<GMimeStream>::Adopt(g_mime_stream_mem_new_with_buffer(utf8.data(), utf8.size()));
    auto content = gmw::GPtr<GMimeDataWrapper>::Adopt(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(p, content.get()); // the part takes its own reference
    g_mime_text_part_set_charset(GMIME_TEXT_PART(p), "utf-8");
    // GMime picks the encoding by looking at the content, so this has to come after the content is
    // set. The 7-bit constraint makes non-ASCII text go out as quoted-printable or base64.
    g_mime_part_set_content_encoding(
        p, g_mime_part_get_best_content_encoding(p, GMIME_ENCODING_CONSTRAINT_7BIT));
    return part;
}

// Wraps the bytes of one attachment in a MIME part that carries its file name. A message/rfc822
// attachment that parses becomes a nested message, other content an ordinary part.
gmw::GPtr<GMimeObject> AttachmentPart(const std::string& name, const std::string& mimeType,
                                      const std::string& bytes)
{
    // The name ends up in a header, so line breaks and controls must not survive in it.
    const std::string safeName = OneLine(name);
    if (mimeType == "message/rfc822") {
        // A forwarded message travels as a message, which must not be base64-encoded.
        gmw::GPtr<GMimeMessage> inner = gmw::ParseMessage(bytes);
        if (inner) {
            auto part = gmw::GPtr<GMimeObject>::Adopt(
                GMIME_OBJECT(g_mime_message_part_new_with_message("rfc822", inner.get())));
            // A message part isn't a GMimePart, so g_mime_part_set_filename can't be used here;
            // disposition and file name are set on the object itself.
            g_mime_object_set_disposition(part.get(), "attachment");
            g_mime_object_set_content_disposition_parameter(part.get(), "filename", safeName.c_str());
            return part;
        }
    }
    std::string type = mimeType;
    const std::size_t slash = type.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == type.size() || type == "message/rfc822" ||
        type.find_first_of(" \t\r\n;\"") != std::string::npos)
        type = "application/octet-stream";
    auto part = gmw::GPtr<GMimeObject>::Adopt(GMIME_OBJECT(
        g_mime_part_new_with_type(type.substr(0, slash).c_str(), type.substr(slash + 1).c_str())));
    GMimePart* p = GMIME_PART(part.get());
    auto stream =
        gmw::GPtr<GMimeStream>::Adopt(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    auto content = gmw::GPtr<GMimeDataWrapper>::Adopt(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(p, content.get()); // the part takes its own reference
    g_mime_part_set_filename(p, safeName.c_str());
    // Text attachments get the encoding that suits their content, so plain ASCII can stay
    // readable; other types go out as base64. The content must be set before GMime is asked.
    g_mime_part_set_content_encoding(
        p, type.compare(0, 5, "text/") == 0
               ? g_mime_part_get_best_content_encoding(p, GMIME_ENCODING_CONSTRAINT_7BIT)
               : GMIME_CONTENT_ENCODING_BASE64);
    return part;
}

// Compares without regard to ASCII case, the part before the '@' included. The size test must come
// first, because std::equal doesn't check the end of b. KeepDraftHeaders also uses it to compare
// field names.
bool SameAddress(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return g_ascii_tolower(x) == g_ascii_tolower(y);
           });
}

bool HasPrefixNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (g_ascii_tolower(s[i]) != g_ascii_tolower(prefix[i]))
            return false;
    return true;
}

std::string TrimLeft(const std::string& s)
{
    const std::size_t i = s.find_first_not_of(" \t");
    return i == std::string::npos ? std::string() : s.substr(i);
}

// Appends the addresses of from to into that are not ownAddress and not in any of seen.
void AddRecipients(std::vector<TAddress>& into, const std::vector<TAddress>& from,
                   const std::string& ownAddress, std::vector<std::string>& seen)
{
    // seen is shared between calls and grows here, so the order of calls decides where a duplicate
    // lands: an address found in both To and Cc stays in the list that is filled first. An empty
    // ownAddress switches off the own-address test.
    for (const TAddress& a : from) {
        if (a.address.empty() || (!ownAddress.empty() && SameAddress(a.address, ownAddress)))
            continue;
        if (std::any_of(seen.begin(), seen.end(),
                        [&](const std::string& s) { return SameAddress(s, a.address); }))
            continue;
        seen.push_back(a.address);
        into.push_back(a);
    }
}

// Prefixes each line with "> ", but with a bare ">" when the line is empty or already quoted, so
// "a\n\n> b" becomes "> a\n>\n>> b\n". Text made of nothing but spaces and newlines gives "".
std::string Quote(const std::string& text)
{
    std::string out;
    std::size_t pos = 0;
    std::string body = text;
    // Trailing newlines and spaces go first, so the quote doesn't end in a run of empty ">" lines.
    while (!body.empty() && (body.back() == '\n' || body.back() == ' '))
        body.pop_back();
    while (pos <= body.size() && !body.empty()) {
        // The last line has no newline; find then returns npos, and min turns that into the end of
        // the body.
        const std::size_t end = std::min(body.find('\n', pos), body.size());
        const std::string_view line(body.data() + pos, end - pos);
        out += line.empty() ? ">" : (line.front() == '>' ? ">" : "> ");
        out += line;
        out += '\n';
        pos = end + 1;
        if (end >= body.size())
            break;
    }
    return out;
}

// The original's date as the user reads dates: local time, in the locale the program runs in
// (the C library's, which the application set from the user's environment). A date that cannot
// be read is quoted as it was written rather than dropped.
std::string DateText(const CParsedMessage& m, MailDate date)
{
    if (IsRealMailDate(date)) {
        const std::time_t t = static_cast<std::time_t>(date);
        std::tm local{};
        char text[128];
        // If the conversion fails or the text doesn't fit the buffer, control falls through to the
        // raw header below.
        if (localtime_r(&t, &local) && std::strftime(text, sizeof text, "%c", &local) > 0)
            return MakeValidUtf8(text);
    }
    std::string raw;
    if (m.Object() && gmw::RawHeader(m.Object(), "Date", raw))
        return gmw::DecodeHeaderValue(raw.c_str());
    return {};
}

} // namespace

// Turns a draft into the bytes of a complete message. raw is assigned only at the end, so a false
// return leaves it as it was.
bool BuildMessage(const TDraft& draft, std::string& raw)
{
    gmw::Init();
    // Read every file first: a missing one fails the build before anything is made.
    std::vector<gmw::GPtr<GMimeObject>> attachments;
    for (const TDraftAttachment& a : draft.attachments) {
        std::string bytes;
        // An attachment with a path is read from disk; one without a path brings its bytes in
        // data.
        if (!a.path.empty() && !FileUtil::ReadFile(a.path, bytes))
            return false;
        const std::string name = !a.name.empty()   ? a.name
                                 : !a.path.empty() ? BaseName(a.path)
                                                   : std::string("attachment");
        const std::string type = !a.mimeType.empty() ? a.mimeType : GuessMimeType(name);
        attachments.push_back(AttachmentPart(name, type, a.path.empty() ? a.data : bytes));
    }

    auto message = gmw::GPtr<GMimeMessage>::Adopt(g_mime_message_new(TRUE));
    GMimeObject* mo = GMIME_OBJECT(message.get());
    AddAddresses(g_mime_message_get_from(message.get()), {draft.from}); // lists are borrowed
    AddAddresses(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_TO), draft.to);
    AddAddresses(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_CC), draft.cc);
    AddAddresses(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_BCC), draft.bcc);
    g_mime_message_set_subject(message.get(), OneLine(draft.subject).c_str(), "utf-8");

    // A draft without a usable date gets the current time.
    GDateTime* now = IsRealMailDate(draft.date) ? g_date_time_new_from_unix_local(draft.date) // owned
                                                : g_date_time_new_now_local();
    if (now) {
        g_mime_message_set_date(message.get(), now);
        g_date_time_unref(now);
    }
    // An id the draft already has is kept, so building the same draft again doesn't change its
    // Message-ID.
    std::string id = CleanId(draft.messageId);
    if (id.empty()) {
        const std::string domain = Domain(draft.from.address);
        // The sender's own domain, not this machine's name, which is nobody else's business.
        id = gmw::TakeString(
            g_mime_utils_generate_message_id(domain.empty() ? "localhost.invalid" : domain.c_str()));
    }
    g_mime_message_set_message_id(message.get(), id.c_str());
    const std::string inReplyTo = CleanId(draft.inReplyTo);
    if (!inReplyTo.empty())
        g_mime_object_set_header(mo, "In-Reply-To", ("<" + inReplyTo + ">").c_str(), nullptr);
    // Joins the cleaned ids with single spaces, so a@x and b@x give "<a@x> <b@x>". Ids that come
    // out empty are skipped.
    std::string refs;
    for (const std::string& r : draft.references) {
        const std::string clean = CleanId(r);
        if (!clean.empty())
            refs += (refs.empty() ? "<" : " <") + clean + ">";
    }
    if (!refs.empty())
        g_mime_object_set_header(mo, "References", refs.c_str(), nullptr);
    // Names that are invalid or reserved are dropped without an error. Appending rather than
    // setting lets a name that occurs twice in the list be written twice.
    for (const auto& [name, value] : draft.extraHeaders)
        if (IsValidFieldName(name) && !IsReservedField(name))
            g_mime_object_append_header(mo, name.c_str(), OneLine(value).c_str(), "utf-8");

    // The plain part is made even when the text is empty. With HTML and attachments the tree
    // becomes mixed(alternative(plain, html), attachments...).
    gmw::GPtr<GMimeObject> body = TextPart("plain", draft.textBody);
    if (!draft.htmlBody.empty()) {
        auto alt =
            gmw::GPtr<GMimeObject>::Adopt(GMIME_OBJECT(g_mime_multipart_new_with_subtype("alternative")));
        // Plain goes before HTML because readers of multipart/alternative prefer the last version
        // they can show.
        g_mime_multipart_add(GMIME_MULTIPART(alt.get()), body.get());
        gmw::GPtr<GMimeObject> html = TextPart("html", draft.htmlBody);
        g_mime_multipart_add(GMIME_MULTIPART(alt.get()), html.get());
        // The multipart holds its own reference to the old body, so body can be replaced here.
        body = std::move(alt);
    }
    if (!attachments.empty()) {
        auto mixed = gmw::GPtr<GMimeObject>::Adopt(GMIME_OBJECT(g_mime_multipart_new_with_subtype("mixed")));
        g_mime_multipart_add(GMIME_MULTIPART(mixed.get()), body.get());
        for (const auto& a : attachments)
            g_mime_multipart_add(GMIME_MULTIPART(mixed.get()), a.get());
        body = std::move(mixed);
    }
    g_mime_message_set_mime_part(message.get(), body.get());

    auto mem = gmw::GPtr<GMimeStream>::Adopt(g_mime_stream_mem_new());
    if (g_mime_object_write_to_stream(mo, gmw::FormatOptions(), mem.get()) < 0)
        return false;
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get())); // borrowed
    if (!bytes)
        return false;
    // Copies the bytes out while mem, which owns the array, is still alive.
    raw.assign(reinterpret_cast<const char*>(bytes->data), bytes->len);
    return true;
}

// Fills out with a reply to the sender, or to all recipients when all is set. Anything out held
// before is discarded.
bool BuildReply(std::string_view originalRaw, bool all, const std::string& ownAddress, TDraft& out)
{
    const CParsedMessage m(originalRaw);
    const TParsedHeaders h = HeadersOf(m);
    out = TDraft{};
    out.from.address = ownAddress;

    std::vector<std::string> seen;
    // Reply-To takes precedence over From; without either, the list is empty.
    const std::vector<TAddress> primary = !h.replyTo.empty() ? h.replyTo
                                          : h.hasFrom        ? std::vector<TAddress>{h.from}
                                                             : std::vector<TAddress>{};
    if (all) {
        // The sender is added first, then To, then Cc, so somebody named in several of them
        // appears once, in the earliest.
        AddRecipients(out.to, primary, ownAddress, seen);
        AddRecipients(out.to, h.to, ownAddress, seen);
        AddRecipients(out.cc, h.cc, ownAddress, seen);
    } else {
        // The own address is not filtered here, so a reply to one's own message still has a
        // recipient.
        AddRecipients(out.to, primary, std::string(), seen);
    }

    const std::string subject = TrimLeft(h.subject);
    // An existing prefix in any case is kept, so "RE: Plan" stays as it is while "Plan" becomes
    // "Re: Plan".
    out.subject = HasPrefixNoCase(subject, "re:") ? subject : "Re: " + subject;

    const std::string who = h.hasFrom ? (h.from.name.empty() ? h.from.address : h.from.name) : std::string();
    const std::string date = DateText(m, h.date);
    std::string attribution;
    // Without a sender there is no attribution line; without a date it shortens to "Ann wrote:".
    if (!who.empty())
        attribution = date.empty() ? who + " wrote:" : "On " + date + ", " + who + " wrote:";
    out.textBody = "\n\n" + (attribution.empty() ? std::string() : attribution + "\n") + Quote(m.TextBody());

    out.inReplyTo = h.messageId;
    // The chain is the original's References, or its In-Reply-To when it has none, followed by the
    // original's own id as the newest entry.
    out.references = h.references;
    if (out.references.empty() && !h.inReplyTo.empty())
        out.references.push_back(h.inReplyTo);
    if (!h.messageId.empty())
        out.references.push_back(h.messageId);
    // Long threads: the first id names the thread, the latest ones its branch.
    constexpr std::size_t kMaxReferences = 30;
    // Keeps the first id and the last 29. With 35 ids, entries 1 to 5 (counted from 0) are erased
    // and 30 remain. The size test guarantees that the erased range is valid.
    if (out.references.size() > kMaxReferences)
        out.references.erase(out.references.begin() + 1, out.references.end() - (kMaxReferences - 1));
    return true;
}

// Carries over from a stored copy of a draft what the new draft doesn't set. Values the draft
// already has win, so call this before BuildMessage.
void KeepDraftHeaders(std::string_view storedRaw, TDraft& draft)
{
    const TParsedHeaders h = ParseHeaders(storedRaw);
    if (draft.inReplyTo.empty())
        draft.inReplyTo = h.inReplyTo;
    if (draft.references.empty())
        draft.references = h.references;
    if (draft.messageId.empty())
        draft.messageId = h.messageId;
    for (const auto& [name, value] : RawFields(storedRaw)) {
        // Content fields describe the body that is being replaced; the builder writes its own.
        if (!IsValidFieldName(name) || IsReservedField(name) || HasPrefixNoCase(name, "content-"))
            continue;
        const std::string& field = name; // clang before 16 cannot capture a structured binding
        // The search covers fields added by earlier rounds too, so a name repeated in the stored
        // text is taken over once, with the first value met.
        const bool given = std::any_of(draft.extraHeaders.begin(), draft.extraHeaders.end(),
                                       [&](const auto& f) { return SameAddress(f.first, field); });
        if (!given)
            draft.extraHeaders.emplace_back(name, gmw::DecodeHeaderValue(value.c_str()));
    }
}

// Fills out with a forward: the original as text in the body, its attachments copied. Sender,
// recipients and thread ids are not set here, so the caller must supply the addresses.
bool BuildForward(std::string_view originalRaw, TDraft& out)
{
    const CParsedMessage m(originalRaw);
    const TParsedHeaders h = HeadersOf(m);
    out = TDraft{};
    const std::string subject = TrimLeft(h.subject);
    // Both "fw:" and "fwd:" count as an existing prefix, in any case, so forwarding twice doesn't
    // stack them.
    out.subject =
        (HasPrefixNoCase(subject, "fw:") || HasPrefixNoCase(subject, "fwd:")) ? subject : "Fw: " + subject;
    out.textBody = "\n\n-----Original Message-----\n" + MessageAsText(originalRaw);

    const auto& atts = m.Layout().attachments;
    for (std::size_t i = 0; i < atts.size(); ++i) {
        TDraftAttachment a;
        a.name = AttachmentName(atts[i], i);
        a.mimeType = AttachmentType(atts[i]);
        // The bytes travel in data and no path is set, so BuildMessage needs no file for them.
        a.data = AttachmentBytes(atts[i]);
        out.attachments.push_back(std::move(a));
    }
    return true;
}

} // namespace mime
