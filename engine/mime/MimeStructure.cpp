/*
 * Sorts the parts of a parsed GMime message into a text body, an HTML body, inline resources and
 * attachments, and reads single parts back as text, bytes, a name or a size. AnalyseMessage drives
 * it: it repairs content types in place, lets FindBody choose the bodies, flattens the tree with
 * CollectLeaves, then sorts the leaves against what FindBody recorded. The repair must come first
 * because the later steps decide by content type. The Attachment functions accept what the layout
 * lists, which can include a whole multipart cut off at kMaxDepth.
 */
#include "engine/mime/MimeStructure.h"

#include "engine/mime/Charset.h"
#include "engine/mime/HtmlText.h"

#include <algorithm>
#include <set>

namespace mime {
namespace {

// Hostile messages nest parts thousands deep; nothing real goes past a handful.
constexpr int kMaxDepth = 48;

bool IsType(GMimeObject* o, const char* type, const char* subtype)
{
    GMimeContentType* ct = g_mime_object_get_content_type(o); // borrowed
    return ct && g_mime_content_type_is_type(ct, type, subtype);
}

// A leaf that can stand as a body: text/plain or text/html, not marked as an attachment.
bool IsBodyText(GMimeObject* o)
{
    if (!GMIME_IS_PART(o) || gmw::IsAttachmentDisposition(o))
        return false;
    return IsType(o, "text", "plain") || IsType(o, "text", "html");
}

// Result of one FindBody walk. An object in bodyParts is left out of both resources and
// attachments when AnalyseMessage sorts the leaves.
struct TWalk
{
    GMimePart* text = nullptr;
    GMimePart* html = nullptr;
    std::set<GMimeObject*> bodyParts;
};

void FindBody(GMimeObject* o, TWalk& w, int depth);

// The root is the part named by the start parameter, or the first one when start is absent or
// matches no part. Null when the multipart has no parts.
GMimeObject* RelatedRoot(GMimeMultipart* mp)
{
    const int n = g_mime_multipart_get_count(mp);
    if (n <= 0)
        return nullptr;
    const std::string start = gmw::ContentTypeParam(GMIME_OBJECT(mp), "start");
    if (!start.empty()) {
        std::string id = start;
        // start may be written as "<a@b>"; the brackets are cut to give "a@b" before it is
        // compared with the ids from ContentId.
        if (id.size() >= 2 && id.front() == '<' && id.back() == '>')
            id = id.substr(1, id.size() - 2);
        for (int i = 0; i < n; ++i) {
            GMimeObject* c = g_mime_multipart_get_part(mp, i);
            if (c && gmw::ContentId(c) == id)
                return c;
        }
    }
    return g_mime_multipart_get_part(mp, 0);
}

// Depth-first search for the bodies; w stays as it was when nothing fits. A node deeper than
// kMaxDepth is ignored here, and CollectLeaves, which counts depth the same way, keeps that
// subtree as one leaf.
void FindBody(GMimeObject* o, TWalk& w, int depth)
{
    if (!o || depth > kMaxDepth)
        return;
    if (GMIME_IS_MULTIPART(o)) {
        GMimeMultipart* mp = GMIME_MULTIPART(o);
        const int n = g_mime_multipart_get_count(mp);
        if (IsType(o, "multipart", "alternative")) {
            // The last alternative is the richest; take the last HTML and the last plain text.
            for (int i = n - 1; i >= 0; --i) {
                // Each alternative gets a walk of its own, since a multipart/mixed stops searching
                // once its walk holds a body and would find nothing in the next alternative
                // visited. For [plain, html], i = 1 yields the HTML and i = 0 the text. Only the
                // chosen parts enter w.bodyParts.
                TWalk sub;
                FindBody(g_mime_multipart_get_part(mp, i), sub, depth + 1);
                if (!w.html && sub.html) {
                    w.html = sub.html;
                    w.bodyParts.insert(GMIME_OBJECT(sub.html));
                }
                if (!w.text && sub.text) {
                    w.text = sub.text;
                    w.bodyParts.insert(GMIME_OBJECT(sub.text));
                }
            }
            return;
        }
        if (IsType(o, "multipart", "related")) {
            FindBody(RelatedRoot(mp), w, depth + 1);
            return;
        }
        // No body is looked for among encrypted parts, but CollectLeaves still walks them, so they
        // are not lost to the reader.
        if (IsType(o, "multipart", "encrypted"))
            return;
        // mixed, signed, report, digest and unknown kinds: the first part that can be a body
        // (usually the first; some senders put a picture before the text).
        for (int i = 0; i < n && !w.text && !w.html; ++i)
            FindBody(g_mime_multipart_get_part(mp, i), w, depth + 1);
        return;
    }
    if (!IsBodyText(o))
        return;
    GMimePart* part = GMIME_PART(o);
    if (IsType(o, "text", "html")) {
        if (!w.html) {
            w.html = part;
            w.bodyParts.insert(o);
        }
    } else if (!w.text) {
        w.text = part;
        w.bodyParts.insert(o);
    }
}

// Appends leaves in document order. An embedded message counts as one leaf: its own parts are not
// entered, so they never mix with those of the outer message.
void CollectLeaves(GMimeObject* o, std::vector<GMimeObject*>& out, int depth)
{
    if (!o)
        return;
    if (depth > kMaxDepth) {
        // Not walked further, but not lost either: the whole subtree is offered as one
        // attachment (its bytes as written), so the reader never sees it as markup in the body.
        out.push_back(o);
        return;
    }
    if (GMIME_IS_MULTIPART(o)) {
        GMimeMultipart* mp = GMIME_MULTIPART(o);
        const int n = g_mime_multipart_get_count(mp);
        for (int i = 0; i < n; ++i)
            CollectLeaves(g_mime_multipart_get_part(mp, i), out, depth + 1);
        return;
    }
    if (GMIME_IS_PART(o) || GMIME_IS_MESSAGE_PART(o))
        out.push_back(o);
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The match is exact, so type must be lower case already. An unknown type gives an empty
// extension.
const char* ExtensionForType(const std::string& type)
{
    static const std::pair<const char*, const char*> kTypes[] = {
        {"text/plain", ".txt"},     {"text/html", ".html"},     {"image/png", ".png"},
        {"image/jpeg", ".jpg"},     {"image/gif", ".gif"},      {"image/webp", ".webp"},
        {"image/svg+xml", ".svg"},  {"image/bmp", ".bmp"},      {"application/pdf", ".pdf"},
        {"message/rfc822", ".eml"}, {"text/calendar", ".ics"},  {"application/pgp-signature", ".asc"},
        {"text/csv", ".csv"},       {"application/zip", ".zip"}};
    for (const auto& [t, e] : kTypes)
        if (type == t)
            return e;
    return "";
}

// RFC 2045 5.2: a Content-Type that does not parse (no subtype: "text; charset=us-ascii") is read
// as text/plain, so such a body reads as text rather than as a nameless binary attachment.
void RepairContentTypes(GMimeObject* o, int depth)
{
    if (!o || depth > kMaxDepth)
        return;
    if (GMIME_IS_MULTIPART(o)) {
        GMimeMultipart* mp = GMIME_MULTIPART(o);
        const int n = g_mime_multipart_get_count(mp);
        for (int i = 0; i < n; ++i)
            RepairContentTypes(g_mime_multipart_get_part(mp, i), depth + 1);
        return;
    }
    std::string value;
    if (!GMIME_IS_PART(o) || !gmw::RawHeader(o, "Content-Type", value))
        return;
    // "text; charset=us-ascii" gives "text", which has no slash and is repaired. Without a
    // semicolon the whole value is kept.
    const std::string type = value.substr(0, value.find(';'));
    if (type.find('/') != std::string::npos)
        return;
    // Read before the type is replaced, because the parameter belongs to the old content type.
    const std::string charset = gmw::ContentTypeParam(o, "charset");
    GMimeContentType* plain = g_mime_content_type_new("text", "plain"); // owned, then given to o
    g_mime_content_type_set_parameter(plain, "charset", charset.empty() ? "us-ascii" : charset.c_str());
    g_mime_object_set_content_type(o, plain);
    g_object_unref(plain);
}

} // namespace

// Returns the default layout, with empty true, for a null message or one without a root part. The
// message may be changed, as RepairContentTypes replaces content types on its parts.
TMessageLayout AnalyseMessage(GMimeMessage* message)
{
    TMessageLayout layout;
    GMimeObject* root = message ? g_mime_message_get_mime_part(message) : nullptr; // borrowed
    if (!root)
        return layout;
    RepairContentTypes(root, 0);
    TWalk w;
    FindBody(root, w, 0);
    layout.text = w.text;
    layout.html = w.html;

    std::vector<GMimeObject*> leaves;
    CollectLeaves(root, leaves, 0);

    // Reading the HTML for cid: references costs a decode; only do it when some part could be
    // referred to at all.
    std::set<std::string> referenced;
    const bool anyContentId = std::any_of(leaves.begin(), leaves.end(), [&](GMimeObject* o) {
        return !w.bodyParts.count(o) && GMIME_IS_PART(o) && g_mime_object_get_content_id(o) != nullptr;
    });
    if (w.html && anyContentId)
        for (const std::string& id : CidReferences(PartText(w.html)))
            referenced.insert(id);
    for (GMimeObject* leaf : leaves) {
        if (w.bodyParts.count(leaf))
            continue;
        // A part becomes a resource only if it is not marked as an attachment and the HTML names
        // its Content-ID. An inline picture nobody refers to therefore stays reachable as an
        // attachment.
        if (GMIME_IS_PART(leaf) && !gmw::IsAttachmentDisposition(leaf)) {
            const std::string cid = gmw::ContentId(leaf);
            if (!cid.empty() && referenced.count(cid)) {
                layout.resources.emplace(cid, GMIME_PART(leaf));
                continue;
            }
        }
        layout.attachments.push_back(leaf);
    }
    // Resources need no test here: they exist only when there is an HTML body.
    layout.empty = !w.text && !w.html && layout.attachments.empty();
    return layout;
}

// A declared charset wins; only HTML without one is sniffed from its own bytes. A null part gives
// an empty string.
std::string PartText(GMimePart* part)
{
    if (!part)
        return {};
    const std::string bytes = gmw::PartBytes(part);
    std::string charset = gmw::ContentTypeParam(GMIME_OBJECT(part), "charset");
    if (charset.empty() && IsType(GMIME_OBJECT(part), "text", "html"))
        charset = SniffHtmlCharset(bytes);
    const std::string utf8 = ToUtf8(bytes, charset);
    std::string out;
    out.reserve(utf8.size());
    // CR LF and a lone CR each become one '\n' and NUL bytes are dropped, so "a\r\nb\rc" turns
    // into "a\nb\nc". The text never grows, so the reserve is enough.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == '\r') {
            out += '\n';
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n')
                ++i;
        } else if (c != '\0') {
            out += c;
        }
    }
    return out;
}

// Tries the part's own file name, then the subject of an embedded message, then a number. position
// counts from zero, so an unnamed image/png at position 0 becomes "attachment-1.png".
std::string AttachmentName(GMimeObject* object, std::size_t position)
{
    std::string name = gmw::PartFileName(object);
    if (!name.empty())
        return name;
    const std::string type = AttachmentType(object);
    if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object)); // borrowed
        const char* subject = inner ? g_mime_message_get_subject(inner) : nullptr;         // borrowed
        std::string s = subject ? MakeValidUtf8(subject) : std::string();
        if (!s.empty())
            return s + ".eml";
    }
    return "attachment-" + std::to_string(position + 1) + ExtensionForType(Lower(type));
}

// The cases mirror those of AttachmentBytes, so a change to one needs the same change in the
// other.
std::uint64_t AttachmentSize(GMimeObject* object)
{
    if (GMIME_IS_MESSAGE_PART(object))
        return gmw::MessagePartBytes(GMIME_MESSAGE_PART(object)).size();
    if (!GMIME_IS_PART(object))
        return gmw::ObjectBytes(object).size();
    return gmw::PartSize(GMIME_PART(object));
}

// CollectLeaves opens the multiparts it walks, so in the attachment list one appears only as a
// subtree below kMaxDepth.
std::string AttachmentType(GMimeObject* object)
{
    return GMIME_IS_MULTIPART(object) ? std::string("application/octet-stream") : gmw::MimeTypeOf(object);
}

std::string AttachmentBytes(GMimeObject* object)
{
    // A GMimeMessagePart is not a GMimePart, so it must be tested before the check that takes what
    // is left for a cut-off subtree.
    if (GMIME_IS_MESSAGE_PART(object))
        return gmw::MessagePartBytes(GMIME_MESSAGE_PART(object));
    if (!GMIME_IS_PART(object))
        return gmw::ObjectBytes(object); // a subtree past the nesting limit, as written
    return gmw::PartBytes(GMIME_PART(object));
}

} // namespace mime
