/*
 * Wraps the GMime calls the mail code needs: parsing a message, writing objects and part contents
 * to bytes, and reading headers as clean UTF-8. Init sets up the library and two shared option
 * objects once; ParseMessage and the option getters run it before they use them. Output goes
 * through in-memory streams whose bytes are copied into a std::string before the stream is
 * released. Header text takes a fixed path: unfold, make UTF-8, decode encoded words, blank out
 * control characters, trim. Base64 parts take their own decoder, so PartBytes and PartSize agree
 * on the length.
 */
#include "engine/mime/GMimeWrap.h"

#include "engine/mime/Charset.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>

namespace gmw {
namespace {

GMimeParserOptions* g_parserOptions = nullptr; // made once in Init, never freed
GMimeFormatOptions* g_formatOptions = nullptr; // made once in Init, never freed

std::string Lower(std::string s)
{
    // std::tolower needs a value in unsigned char range, hence the lambda's parameter type; a
    // negative char would be undefined behaviour.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Trim(std::string s)
{
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    // base() turns the reverse iterator into the position just after the last non-space character,
    // so everything from there on is erased. For a string of spaces the first erase has already
    // emptied it and this one does nothing.
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

// Joins folded lines: a line break and the whitespace that continues it become one space.
std::string Unfold(const char* raw)
{
    std::string out;
    if (!raw)
        return out;
    // Set while line-break characters are being passed, so CRLF, a lone LF and a lone CR count as
    // the same break. "a\r\n\t b" becomes "a b"; a break with no whitespace after it is simply
    // dropped, as is one at the end.
    bool inBreak = false;
    for (const char* p = raw; *p; ++p) {
        const char c = *p;
        if (c == '\r' || c == '\n') {
            inBreak = true;
            continue;
        }
        if (inBreak) {
            inBreak = false;
            if (c == ' ' || c == '\t') {
                out += ' ';
                // Looking at p[1] is in bounds because p is not at the terminating NUL, so p[1] is
                // at worst that NUL.
                while (p[1] == ' ' || p[1] == '\t')
                    ++p;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// The header value as UTF-8 before encoded words are looked at: GMime's own guess would
// follow the locale, which differs between machines.
std::string PrepareRaw(const std::string& raw)
{
    return mime::GuessToUtf8(Unfold(raw.c_str()));
}

// Flattens the list into out in its original order. Members of a group are added like any other
// address, and the group's own name is not kept.
void AppendAddresses(InternetAddressList* list, std::vector<TAddress>& out, int depth)
{
    // Groups can hold groups, and the nesting comes from the message, so the recursion is cut off:
    // levels 0 to 8 are read and deeper ones are ignored.
    if (!list || depth > 8)
        return;
    const int n = internet_address_list_length(list);
    for (int i = 0; i < n; ++i) {
        InternetAddress* a = internet_address_list_get_address(list, i); // borrowed
        if (!a)
            continue;
        if (INTERNET_ADDRESS_IS_GROUP(a)) {
            AppendAddresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), out, depth + 1);
            continue;
        }
        if (!INTERNET_ADDRESS_IS_MAILBOX(a))
            continue;
        TAddress t;
        if (const char* name = internet_address_get_name(a))
            t.name = Trim(mime::MakeValidUtf8(name));
        if (const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)))
            t.address = Trim(mime::MakeValidUtf8(addr));
        // An entry with neither a name nor an address has nothing to show and is dropped.
        if (!t.name.empty() || !t.address.empty())
            out.push_back(std::move(t));
    }
}

} // namespace

std::string TakeString(char* owned)
{
    // Takes ownership before the copy is made, so the string is freed even if building the
    // std::string throws. A null pointer is fine, since unique_ptr does not call its deleter for
    // it.
    GFreeStr holder(owned);
    return owned ? std::string(owned) : std::string();
}

void Init()
{
    static std::once_flag once;
    // call_once also makes other callers wait until the lambda is done, so no thread that went
    // through Init sees the option pointers half set up.
    std::call_once(once, [] {
        g_mime_init();
        g_parserOptions = g_mime_parser_options_new();
        g_mime_parser_options_set_rfc2047_compliance_mode(g_parserOptions, GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_address_compliance_mode(g_parserOptions, GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_parameter_compliance_mode(g_parserOptions, GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_allow_addresses_without_domain(g_parserOptions, TRUE);
        // The list ends with a null pointer, which is how GMime finds its length. UTF-8 stands
        // first because windows-1252 would accept nearly any bytes and leave it no chance.
        const char* fallback[] = {"UTF-8", "windows-1252", nullptr};
        g_mime_parser_options_set_fallback_charsets(g_parserOptions, fallback);
        g_formatOptions = g_mime_format_options_new();
        // Stored drafts are in wire form, so the sender can pass them on unchanged.
        g_mime_format_options_set_newline_format(g_formatOptions, GMIME_NEWLINE_FORMAT_DOS);
        g_mime_format_options_set_param_encoding_method(g_formatOptions, GMIME_PARAM_ENCODING_METHOD_RFC2231);
    });
}

GMimeParserOptions* ParserOptions()
{
    Init();
    return g_parserOptions;
}

GMimeFormatOptions* FormatOptions()
{
    Init();
    return g_formatOptions;
}

GPtr<GMimeMessage> ParseMessage(std::string_view raw)
{
    // Must come before any GMime call here; it also makes g_parserOptions, which is used directly
    // below, non-null.
    Init();
    auto stream = GPtr<GMimeStream>::Adopt(g_mime_stream_mem_new_with_buffer(raw.data(), raw.size()));
    if (!stream)
        return {};
    auto parser = GPtr<GMimeParser>::Adopt(g_mime_parser_new_with_stream(stream.get())); // refs stream
    if (!parser)
        return {};
    // Reads the stream as one single message, not as an mbox holding several.
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    return GPtr<GMimeMessage>::Adopt(g_mime_parser_construct_message(parser.get(), g_parserOptions));
}

namespace {
std::string StreamBytes(GMimeStream* mem)
{
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem)); // borrowed
    // A memory stream nothing was written to may have no data pointer, and a std::string must not
    // be built from null.
    if (!bytes || !bytes->data)
        return {};
    return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

// Base64 as readers take it: what is not of the alphabet is skipped, '=' ends the data, and a
// final partial group of two or three symbols still gives the one or two bytes it encodes (the
// library's decoder drops them).
std::string DecodeBase64(std::string_view in)
{
    // Collects symbols of six bits in acc and writes three bytes after every fourth symbol. The
    // reserve covers the largest result: three bytes per full group and two for a partial one.
    std::string out;
    out.reserve(in.size() / 4 * 3 + 2);
    std::uint32_t acc = 0;
    int have = 0;
    for (const char c : in) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=')
            break;
        else
            continue;
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        if (++have == 4) {
            out += static_cast<char>((acc >> 16) & 0xFF);
            out += static_cast<char>((acc >> 8) & 0xFF);
            out += static_cast<char>(acc & 0xFF);
            acc = 0;
            have = 0;
        }
    }
    // Two symbols hold 12 bits, one byte and four spare bits: "QQ" gives acc = 16*64+16 = 1040,
    // and 1040 >> 4 = 65, "A". A single left-over symbol has only six bits, too few for a byte,
    // and gives nothing.
    if (have == 2) {
        out += static_cast<char>((acc >> 4) & 0xFF);
    } else if (have == 3) {
        // Three symbols hold 18 bits, two bytes and two spare bits. "TWE" gives acc = 79236;
        // shifted by 10 that is 77, "M", and shifted by 2 its low byte is 97, "a".
        out += static_cast<char>((acc >> 10) & 0xFF);
        out += static_cast<char>((acc >> 2) & 0xFF);
    }
    return out;
}

// The content of a base64 part decoded by DecodeBase64; nothing when it is not base64.
std::optional<std::string> Base64Content(GMimeDataWrapper* content)
{
    if (g_mime_data_wrapper_get_encoding(content) != GMIME_CONTENT_ENCODING_BASE64)
        return std::nullopt;
    // This stream holds the content still encoded, unlike g_mime_data_wrapper_write_to_stream,
    // which removes the transfer encoding while writing.
    GMimeStream* encoded = g_mime_data_wrapper_get_stream(content); // borrowed
    if (!encoded)
        return std::nullopt;
    auto mem = GPtr<GMimeStream>::Adopt(g_mime_stream_mem_new());
    // Rewound before reading, as an earlier reader may have left it at its end, and again
    // afterwards so the next reader of the same part gets the whole content.
    g_mime_stream_reset(encoded);
    const bool ok = g_mime_stream_write_to_stream(encoded, mem.get()) >= 0;
    g_mime_stream_reset(encoded);
    // On a read failure the callers see the same answer as for a part that is not base64 and go on
    // to GMime's own decoder.
    if (!ok)
        return std::nullopt;
    return DecodeBase64(StreamBytes(mem.get()));
}
} // namespace

std::string ObjectBytes(GMimeObject* object)
{
    if (!object)
        return {};
    auto mem = GPtr<GMimeStream>::Adopt(g_mime_stream_mem_new());
    // Uses the shared format options, so line ends are written as CRLF. A failed write returns an
    // empty string and not the part that was written.
    if (g_mime_object_write_to_stream(object, FormatOptions(), mem.get()) < 0)
        return {};
    return StreamBytes(mem.get());
}

std::string PartBytes(GMimePart* part)
{
    if (!part)
        return {};
    GMimeDataWrapper* content = g_mime_part_get_content(part); // borrowed
    if (!content)
        return {};
    // Empty but present content is still an answer: a base64 part that decodes to nothing returns
    // "" here and does not reach GMime's decoder.
    if (std::optional<std::string> decoded = Base64Content(content))
        return std::move(*decoded);
    auto mem = GPtr<GMimeStream>::Adopt(g_mime_stream_mem_new());
    if (g_mime_data_wrapper_write_to_stream(content, mem.get()) < 0)
        return {};
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get())); // borrowed
    if (!bytes || !bytes->data)
        return {};
    return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

std::uint64_t PartSize(GMimePart* part)
{
    if (!part)
        return 0;
    GMimeDataWrapper* content = g_mime_part_get_content(part); // borrowed
    if (!content)
        return 0;
    // Decoded in full just to be counted, so that the size equals the length of what PartBytes
    // returns, including the bytes of a partial last group.
    if (std::optional<std::string> decoded = Base64Content(content))
        return decoded->size();
    // For other encodings a null stream takes the decoded bytes, throws them away and counts them
    // in written, so a large part needs no buffer of its size.
    auto null = GPtr<GMimeStream>::Adopt(g_mime_stream_null_new());
    if (g_mime_data_wrapper_write_to_stream(content, null.get()) < 0)
        return 0;
    return GMIME_STREAM_NULL(null.get())->written;
}

std::string MessagePartBytes(GMimeMessagePart* part)
{
    if (!part)
        return {};
    GMimeMessage* message = g_mime_message_part_get_message(part); // borrowed
    if (!message)
        return {};
    auto mem = GPtr<GMimeStream>::Adopt(g_mime_stream_mem_new());
    // Writes the embedded message itself, its headers and body, without the headers of the part
    // that carries it.
    if (g_mime_object_write_to_stream(GMIME_OBJECT(message), FormatOptions(), mem.get()) < 0)
        return {};
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get())); // borrowed
    if (!bytes || !bytes->data)
        return {};
    return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

std::string DecodeHeaderValue(const char* rawValue)
{
    if (!rawValue)
        return {};
    // The bytes become UTF-8 before the encoded words are decoded, so what GMime gets is valid
    // text and its fallback charsets need not decide.
    const std::string text = PrepareRaw(rawValue);
    std::string decoded = TakeString(g_mime_utils_header_decode_text(ParserOptions(), text.c_str()));
    // Decoded words may carry control characters; a header value is one line of text.
    for (char& c : decoded)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return Trim(mime::MakeValidUtf8(decoded));
}

std::vector<TAddress> ParseAddressList(const std::string& rawValue)
{
    std::vector<TAddress> out;
    // The value is unfolded and made UTF-8 first, but encoded words are left for the address
    // parser, since a decoded name could contain commas or brackets that it would take for syntax.
    std::string text = Trim(PrepareRaw(rawValue));
    // A control character stops GMime's address parser; as a space it only separates words.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    if (text.empty())
        return out;
    auto list = GPtr<InternetAddressList>::Adopt(internet_address_list_parse(ParserOptions(), text.c_str()));
    AppendAddresses(list.get(), out, 0);
    // The colon test tells an empty group from unreadable text: "undisclosed-recipients:;" has no
    // members and must stay an empty list.
    if (out.empty() && text.find(':') == std::string::npos) {
        // Nothing GMime could read (and not an empty group): keep the text as a name, so a
        // broken From still shows who sent it.
        TAddress t;
        // Runs the text through DecodeHeaderValue so encoded words in it are still decoded. Its
        // first steps change nothing here, as the text is already one line of valid UTF-8.
        t.name = DecodeHeaderValue(text.c_str());
        if (!t.name.empty())
            out.push_back(std::move(t));
    }
    return out;
}

std::string JoinedRawHeader(GMimeObject* object, const char* name)
{
    std::string joined;
    GMimeHeaderList* headers = object ? g_mime_object_get_header_list(object) : nullptr; // borrowed
    if (!headers)
        return joined;
    const int n = g_mime_header_list_get_count(headers);
    for (int i = 0; i < n; ++i) {
        GMimeHeader* h = g_mime_header_list_get_header_at(headers, i); // borrowed
        const char* hn = h ? g_mime_header_get_name(h) : nullptr;
        // Field names are compared without regard to ASCII case, so "CC" and "Cc" are the same
        // field.
        if (!hn || g_ascii_strcasecmp(hn, name) != 0)
            continue;
        const char* v = g_mime_header_get_raw_value(h);
        if (!v)
            continue;
        // Tests the joined text and not the index, so an empty first field does not leave a
        // separator at the front.
        if (!joined.empty())
            joined += ", ";
        joined += v;
    }
    return joined;
}

bool RawHeader(GMimeObject* object, const char* name, std::string& value)
{
    GMimeHeaderList* headers = object ? g_mime_object_get_header_list(object) : nullptr; // borrowed
    if (!headers)
        return false;
    const int n = g_mime_header_list_get_count(headers);
    for (int i = 0; i < n; ++i) {
        GMimeHeader* h = g_mime_header_list_get_header_at(headers, i); // borrowed
        const char* hn = h ? g_mime_header_get_name(h) : nullptr;
        if (hn && g_ascii_strcasecmp(hn, name) == 0) {
            const char* v = g_mime_header_get_raw_value(h);
            // A field that exists without a raw value still counts as found, with an empty value.
            // When no field matches, value keeps what the caller had in it.
            value = v ? v : "";
            return true;
        }
    }
    return false;
}

std::string MimeTypeOf(GMimeObject* object)
{
    GMimeContentType* ct = object ? g_mime_object_get_content_type(object) : nullptr; // borrowed
    // text/plain is the type MIME gives to a part that declares none.
    if (!ct)
        return "text/plain";
    std::string type = Lower(TakeString(g_mime_content_type_get_mime_type(ct)));
    return type.empty() ? "text/plain" : type;
}

std::string ContentTypeParam(GMimeObject* object, const char* name)
{
    const char* v = object ? g_mime_object_get_content_type_parameter(object, name) : nullptr; // borrowed
    return v ? Trim(mime::MakeValidUtf8(v)) : std::string();
}

std::string PartFileName(GMimeObject* object)
{
    if (!object)
        return {};
    const char* v = g_mime_object_get_content_disposition_parameter(object, "filename"); // borrowed
    // An empty filename parameter counts as missing, so the Content-Type name gets its chance.
    if (!v || !*v)
        v = g_mime_object_get_content_type_parameter(object, "name"); // borrowed
    if (!v)
        return {};
    // Some senders put encoded words inside the quoted name; decode them too.
    return DecodeHeaderValue(v);
}

bool IsAttachmentDisposition(GMimeObject* object)
{
    GMimeContentDisposition* d = object ? g_mime_object_get_content_disposition(object) : nullptr; // borrowed
    // A part without the header is not an attachment by this test; callers get false and not an
    // error.
    return d && g_mime_content_disposition_is_attachment(d);
}

std::string ContentId(GMimeObject* object)
{
    const char* v = object ? g_mime_object_get_content_id(object) : nullptr; // borrowed
    return v ? Trim(v) : std::string();
}

} // namespace gmw
