// Reading a message: headers, bodies, attachments as text.

#include "engine/mime/Charset.h"
#include "engine/mime/HtmlText.h"
#include "engine/mime/MimeMessage.h"
#include "engine/mime/MimeParsed.h"

#include <algorithm>

namespace mime {
namespace {

// True when line starts with a field name of printable ASCII and a colon. "Subject: x" passes;
// "Subject : x" does not, because of the space, and neither does the mbox line "From a@b 10:20",
// whose first colon comes after spaces.
bool IsHeaderLine(std::string_view line)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c <= 32 || c >= 127)
            return false;
    }
    return true;
}

// The top header block as other readers take it: a NUL is dropped, a bare CR ends a line, and
// the first line that is neither a field nor a continuation starts the body (a blank line is put
// before it, where the parser would otherwise drop it). Nothing when the block needs none of
// that, the common case, which costs no copy. A message that does not start with a field is
// left alone (it reads as all body).
std::optional<std::string> CleanHeaderBlock(std::string_view raw)
{
    std::string head;
    // anyField tells whether a field has been seen; until then a line starting with a space or tab
    // continues nothing.
    bool changed = false, anyField = false;
    std::size_t pos = 0;
    while (pos < raw.size()) {
        std::size_t end = raw.find_first_of("\r\n", pos);
        std::size_t next;
        std::string_view term;
        if (end == std::string_view::npos) {
            end = next = raw.size();
        } else {
            // CR...CR LF is one line end (some senders double the CR); a CR with no LF after its
            // run is a line end of its own.
            std::size_t k = end;
            // "A: 1\r\r\n" runs k over both CRs to the LF, so the whole run is one line end and is
            // copied as it stands. In "A: 1\rB: 2" no LF follows the run, so just one CR is used
            // up and replaced with CR LF.
            while (k < raw.size() && raw[k] == '\r')
                ++k;
            if (k < raw.size() && raw[k] == '\n') {
                next = k + 1;
                term = raw.substr(end, next - end);
            } else {
                next = end + 1;
                term = "\r\n";
                changed = true;
            }
        }
        std::string line(raw.substr(pos, end - pos));
        if (line.find('\0') != std::string::npos) {
            line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
            changed = true;
        }
        pos = next;
        // Tested after the NULs are removed, so a line holding nothing but NULs also ends the
        // header block.
        if (line.empty()) {
            head.append(term);
            break;
        }
        const bool continuation = line.front() == ' ' || line.front() == '\t';
        if (!(continuation && anyField) && !IsHeaderLine(line)) {
            if (!anyField)
                return std::nullopt;
            // For "Subject: x", then "Hello all", this puts an empty line before "Hello all",
            // which thereby becomes the first line of the body instead of a broken field.
            head += "\r\n";
            head += line;
            head.append(term);
            changed = true;
            break;
        }
        anyField = anyField || !continuation;
        head += line;
        head.append(term);
    }
    // Without a change the callers go on with raw itself, and what head has collected is dropped.
    if (!changed)
        return std::nullopt;
    // From pos on the bytes are copied untouched, so body lines after the point where the loop
    // stopped keep their line ends and NULs.
    head.append(raw.substr(std::min(pos, raw.size())));
    return head;
}

// What follows the header block of raw; the whole of raw when it does not start with headers.
std::string_view RawBodyOf(std::string_view raw)
{
    // Without any '\n', firstEnd is npos and the whole of raw is tested as one line. The view
    // returned points into raw and is valid only as long as raw is.
    const std::size_t firstEnd = raw.find('\n');
    if (!IsHeaderLine(raw.substr(0, firstEnd)))
        return raw;
    std::size_t pos = 0;
    while (pos < raw.size()) {
        const std::size_t end = raw.find('\n', pos);
        const std::string_view line =
            raw.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (line.empty() || line == "\r")
            return end == std::string_view::npos ? std::string_view() : raw.substr(end + 1);
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    // Fields up to the end with no blank line mean that there is no body.
    return {};
}

// CR LF and a lone CR both become one '\n', and NULs are dropped: "a\r\nb\rc" gives "a\nb\nc".
std::string NormaliseNewlines(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out += '\n';
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
        } else if (s[i] != '\0') {
            out += s[i];
        }
    }
    return out;
}

// Only s is folded to lower case, so prefix must be given in lower case or it can never match.
bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// Joins the soft line breaks of format=flowed text (a line ending in a space continues), so
// the text reads and quotes as its writer meant.
std::string Unflow(const std::string& text, bool delSp)
{
    // Lines gather in pending until one does not end in a space, and emit then writes them as one
    // line behind their quote marks. "> a " followed by "> b" becomes "> a b". The text must use
    // '\n' alone, because a CR at the end of a line would hide its trailing space.
    std::string out;
    out.reserve(text.size());
    std::string pending;
    std::size_t pendingDepth = 0;
    bool open = false;
    const auto emit = [&] {
        out += std::string(pendingDepth, '>');
        if (pendingDepth > 0 && !pending.empty())
            out += ' ';
        out += pending;
        out += '\n';
        pending.clear();
        open = false;
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        // The quote marks are counted before the stuffed space is removed, since that space stands
        // after them; the other way round, "> a" would keep a space in front of its text.
        std::size_t depth = 0;
        while (depth < line.size() && line[depth] == '>')
            ++depth;
        line.remove_prefix(depth);
        if (!line.empty() && line.front() == ' ')
            line.remove_prefix(1); // space stuffing
        // A change of quote depth ends the paragraph even after a soft line, so that quoted words
        // and the reply to them do not run together.
        if (open && depth != pendingDepth)
            emit();
        // "-- " is the signature separator; its trailing space does not mean that the line
        // continues.
        const bool soft = !line.empty() && line.back() == ' ' && line != "-- ";
        // With delsp the trailing space is only the mark of the break and is not part of the text,
        // so "exam " and "ple" join as "example". Without it the space stays between the words.
        if (soft && delSp)
            line.remove_suffix(1);
        pending += line;
        pendingDepth = depth;
        open = true;
        if (!soft)
            emit();
    }
    // The text ended on a soft line that nothing continued; what is pending must still be written.
    if (open)
        emit();
    // emit always ends a line with '\n'. When the text did not end with one, the extra one is
    // taken off again.
    if (!text.empty() && text.back() != '\n' && !out.empty())
        out.pop_back();
    return out;
}

// Removes these characters everywhere, not only at the ends, so an id that was folded over two
// lines comes out in one piece.
std::string StripBrackets(std::string s)
{
    s.erase(std::remove_if(s.begin(), s.end(),
                           [](char c) {
                               return c == '<' || c == '>' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
                           }),
            s.end());
    return s;
}

std::vector<std::string> ParseIds(const std::string& raw)
{
    std::vector<std::string> ids;
    GMimeReferences* refs = g_mime_references_parse(gmw::ParserOptions(), raw.c_str()); // owned
    if (refs) {
        const int n = g_mime_references_length(refs);
        for (int i = 0; i < n; ++i)
            if (const char* id = g_mime_references_get_message_id(refs, i)) // borrowed from refs
                ids.push_back(MakeValidUtf8(id));
        g_mime_references_free(refs);
    }
    // When the parser finds no id, the whole value with brackets and blanks removed serves as the
    // only one. The result is thus empty only when nothing is left of the value, and callers must
    // check before they take front().
    if (ids.empty()) {
        std::string id = StripBrackets(MakeValidUtf8(raw));
        if (!id.empty())
            ids.push_back(std::move(id));
    }
    return ids;
}

// Tells a missing field (NULL_MAIL_DATE) from one that is there but empty or unreadable
// (INVALID_MAIL_DATE). A good date becomes seconds since 1970 in UTC, whatever zone the field
// names.
MailDate ParseDate(GMimeObject* object)
{
    std::string raw;
    if (!gmw::RawHeader(object, "Date", raw))
        return NULL_MAIL_DATE;
    const std::string text = gmw::DecodeHeaderValue(raw.c_str());
    if (text.empty())
        return INVALID_MAIL_DATE;
    GDateTime* dt = g_mime_utils_header_decode_date(text.c_str()); // owned
    if (!dt)
        return INVALID_MAIL_DATE;
    const MailDate d = g_date_time_to_unix(dt);
    g_date_time_unref(dt);
    return d;
}

} // namespace

// Lists the top-level fields in order, repeated ones included. Values are unfolded but still
// encoded, and keep the space after the colon; callers pass them through DecodeHeaderValue.
std::vector<std::pair<std::string, std::string>> RawFields(std::string_view raw)
{
    const std::optional<std::string> cleaned = CleanHeaderBlock(raw);
    // raw now points into cleaned, which must stay alive until the loop is done. The fields
    // returned hold strings of their own.
    if (cleaned)
        raw = *cleaned;
    std::vector<std::pair<std::string, std::string>> fields;
    bool inField = false;
    std::size_t pos = 0;
    while (pos < raw.size()) {
        std::size_t end = raw.find('\n', pos);
        if (end == std::string_view::npos)
            end = raw.size();
        std::string_view line = raw.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            break;
        if ((line.front() == ' ' || line.front() == '\t')) {
            if (inField) {
                // The line break and all the blanks that start the next line become one space:
                // "a\r\n\t b" reads as "a b".
                fields.back().second += ' ';
                fields.back().second.append(line.substr(
                    line.find_first_not_of(" \t") == std::string_view::npos ? line.size()
                                                                            : line.find_first_not_of(" \t")));
            }
            continue;
        }
        // A line that is no field is skipped together with its continuations, as inField is then
        // false. So an mbox "From " line at the top does not hide the fields below it.
        inField = IsHeaderLine(line);
        if (!inField)
            continue;
        const std::size_t colon = line.find(':');
        fields.emplace_back(MakeValidUtf8(line.substr(0, colon)), std::string(line.substr(colon + 1)));
    }
    return fields;
}

// m_raw views either m_cleaned or the caller's bytes, so m_cleaned must be declared before m_raw,
// and m_raw before m_message, for the members to be set up in this order. Without a cleaned copy,
// the caller's bytes must outlive this object. When parsing gives no message, the layout keeps its
// default state.
CParsedMessage::CParsedMessage(std::string_view raw)
    : m_cleaned(CleanHeaderBlock(raw)), m_raw(m_cleaned ? std::string_view(*m_cleaned) : raw),
      m_message(gmw::ParseMessage(m_raw))
{
    if (m_message)
        m_layout = AnalyseMessage(m_message.get());
}

// Tries the text part, then text made from the HTML part, then the raw bytes after the headers
// when there was no message or the layout is marked empty. A message that has neither body but is
// not empty, such as one of attachments alone, gives an empty string.
std::string CParsedMessage::TextBody() const
{
    if (m_layout.text) {
        std::string text = PartText(m_layout.text);
        GMimeObject* o = GMIME_OBJECT(m_layout.text);
        std::string format = gmw::ContentTypeParam(o, "format");
        // Only the start of the value is compared, so anything after "flowed" is ignored.
        if (StartsWithNoCase(format, "flowed"))
            text = Unflow(text, StartsWithNoCase(gmw::ContentTypeParam(o, "delsp"), "yes"));
        return text;
    }
    if (m_layout.html)
        return HtmlToText(PartText(m_layout.html));
    if (!m_message || m_layout.empty)
        return NormaliseNewlines(GuessToUtf8(RawBodyOf(m_raw)));
    return {};
}

std::string CParsedMessage::HtmlBody() const
{
    if (m_layout.html)
        return PartText(m_layout.html);
    // There is no HTML part here, so TextBody returns the text part or the raw body and never text
    // derived from HTML.
    return TextToHtml(TextBody());
}

// The name is put in as it is, without quotes, so a name with a comma in it reads well but would
// not parse back as one address.
std::string FormatAddress(const TAddress& a)
{
    if (a.name.empty())
        return a.address;
    if (a.address.empty())
        return a.name;
    return a.name + " <" + a.address + ">";
}

std::string FormatAddressList(const std::vector<TAddress>& list)
{
    std::string out;
    for (const TAddress& a : list) {
        if (!out.empty())
            out += ", ";
        out += FormatAddress(a);
    }
    return out;
}

TParsedHeaders HeadersOf(const CParsedMessage& m)
{
    TParsedHeaders h;
    GMimeObject* o = m.Object();
    // The defaults already say what is true of a message that did not parse: no From, no date, no
    // attachments and a plain body.
    if (!o)
        return h;
    std::string value;
    if (gmw::RawHeader(o, "Subject", value))
        h.subject = gmw::DecodeHeaderValue(value.c_str());
    std::vector<TAddress> from = gmw::ParseAddressList(gmw::JoinedRawHeader(o, "From"));
    if (from.empty())
        from = gmw::ParseAddressList(gmw::JoinedRawHeader(o, "Sender"));
    if (!from.empty()) {
        h.hasFrom = true;
        h.from = from.front();
    }
    h.to = gmw::ParseAddressList(gmw::JoinedRawHeader(o, "To"));
    h.cc = gmw::ParseAddressList(gmw::JoinedRawHeader(o, "Cc"));
    h.bcc = gmw::ParseAddressList(gmw::JoinedRawHeader(o, "Bcc"));
    h.replyTo = gmw::ParseAddressList(gmw::JoinedRawHeader(o, "Reply-To"));
    if (gmw::RawHeader(o, "Message-ID", value)) {
        const std::vector<std::string> ids = ParseIds(value);
        if (!ids.empty())
            h.messageId = ids.front();
    }
    if (gmw::RawHeader(o, "In-Reply-To", value)) {
        const std::vector<std::string> ids = ParseIds(value);
        if (!ids.empty())
            h.inReplyTo = ids.front();
    }
    if (gmw::RawHeader(o, "References", value))
        h.references = ParseIds(value);
    h.date = ParseDate(o);
    h.hasAttachments = !m.Layout().attachments.empty();
    // An HTML part decides the type even when the message also has a text part.
    h.bodyType = m.Layout().html ? BT_HTML : BT_PLAIN;
    return h;
}

TParsedHeaders ParseHeaders(std::string_view raw)
{
    return HeadersOf(CParsedMessage(raw));
}

std::vector<TAddress> ParseAddresses(std::string_view text)
{
    // No message is parsed on this path, so the library has to be initialised here.
    gmw::Init();
    std::string list(text);
    bool quoted = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == '\\' && quoted)
            ++i;
        else if (list[i] == '"')
            quoted = !quoted;
        else if (list[i] == ';' && !quoted)
            list[i] = ',';
    }
    std::vector<TAddress> out;
    for (TAddress& a : gmw::ParseAddressList(list))
        if (!a.address.empty())
            out.push_back(std::move(a));
    return out;
}

std::string HeaderBlock(std::string_view raw)
{
    std::string out;
    for (const auto& [name, value] : RawFields(raw)) {
        out += name;
        out += ": ";
        out += gmw::DecodeHeaderValue(value.c_str());
        out += '\n';
    }
    return out;
}

std::string GetHeader(std::string_view raw, std::string_view name)
{
    // The sizes are compared first because the comparison covers only n.size() characters; without
    // that, a short field name would match any longer one that starts with it. The first match
    // returns, so later fields of the same name are not seen.
    for (const auto& [n, value] : RawFields(raw))
        if (n.size() == name.size() && g_ascii_strncasecmp(n.data(), name.data(), n.size()) == 0)
            return gmw::DecodeHeaderValue(value.c_str());
    return {};
}

bool GetBody(std::string_view raw, int form, std::string& out)
{
    // Checked before parsing, so an unknown form leaves out unchanged.
    if (form != BF_HTML && form != BF_TEXT)
        return false;
    CParsedMessage m(raw);
    out = form == BF_HTML ? m.HtmlBody() : m.TextBody();
    return true;
}

std::vector<TAttachmentPart> ListAttachments(std::string_view raw)
{
    std::vector<TAttachmentPart> list;
    CParsedMessage m(raw);
    const auto& atts = m.Layout().attachments;
    for (std::size_t i = 0; i < atts.size(); ++i) {
        TAttachmentPart a;
        // The index is the position in the layout's attachments, the same list GetAttachmentData
        // and SaveAttachmentAs look into after parsing raw again. It is valid only for these same
        // raw bytes.
        a.index = static_cast<std::uint32_t>(i);
        a.fileName = AttachmentName(atts[i], i);
        a.mimeType = AttachmentType(atts[i]);
        a.size = AttachmentSize(atts[i]);
        list.push_back(std::move(a));
    }
    return list;
}

bool GetAttachmentData(std::string_view raw, std::uint32_t index, std::string& bytes)
{
    CParsedMessage m(raw);
    const auto& atts = m.Layout().attachments;
    if (index >= atts.size())
        return false;
    bytes = AttachmentBytes(atts[index]);
    return true;
}

std::string MessageAsText(std::string_view raw)
{
    const CParsedMessage m(raw);
    const TParsedHeaders h = HeadersOf(m);
    std::string date;
    // The date is shown as the message writes it and not made from h.date, so one that cannot be
    // read as a date still appears.
    if (m.Object() && gmw::RawHeader(m.Object(), "Date", date))
        date = gmw::DecodeHeaderValue(date.c_str());
    std::string out;
    const auto line = [&out](const char* name, const std::string& value) {
        if (!value.empty())
            out += std::string(name) + ": " + value + "\n";
    };
    line("From", h.hasFrom ? FormatAddress(h.from) : std::string());
    line("To", FormatAddressList(h.to));
    line("Cc", FormatAddressList(h.cc));
    line("Date", date);
    line("Subject", h.subject);
    // Written even when no header line came before it, so the first empty line always marks where
    // the body starts.
    out += '\n';
    out += m.TextBody();
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    return out;
}

std::string TextForSearch(std::string_view raw)
{
    CParsedMessage m(raw);
    std::string subject;
    std::string value;
    if (m.Object() && gmw::RawHeader(m.Object(), "Subject", value))
        subject = gmw::DecodeHeaderValue(value.c_str());
    // The newline is there even without a subject, so the body always starts after the first '\n'.
    return subject + "\n" + m.TextBody();
}

TMessageSummary Summarise(std::string_view raw)
{
    TMessageSummary s;
    const CParsedMessage m(raw);
    s.headers = HeadersOf(m);
    // Must stay the same as what TextForSearch builds; it is put together here from m to save
    // another parse.
    s.searchText = s.headers.subject + "\n" + m.TextBody();
    // HeaderBlock reads the fields from raw by itself through RawFields, so it needs no parsed
    // message and works even when m has none.
    s.headerBlock = HeaderBlock(raw);
    s.attachmentCount = static_cast<std::uint32_t>(m.Layout().attachments.size());
    return s;
}

} // namespace mime
