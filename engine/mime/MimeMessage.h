#pragma once
// Reading and writing Internet messages over their raw bytes.
//
// Pure functions: no store access, no state beyond the MIME library's one-time initialisation
// (done on first use). Every function may run on any thread, concurrently with any other.
// Nothing here throws. Malformed, truncated or hostile input gives a degraded result, never a
// crash: the worst case is the whole raw message shown as plain text. The raw bytes are only
// read, never changed.

#include "maileng/Types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mime {

enum EBodyType : std::uint32_t
{
    BT_PLAIN = 0,
    BT_HTML = 1,
};

// The forms GetBody can give.
enum EBodyForm : int
{
    BF_HTML = 1,
    BF_TEXT = 2,
};

// The top-level header fields, decoded to UTF-8 (encoded words in any charset, folded lines
// joined; raw 8-bit text kept when it is valid UTF-8, else read as windows-1252).
struct TParsedHeaders
{
    std::string subject;
    bool hasFrom = false; // false when there is no readable From (nor Sender)
    TAddress from;        // the first From mailbox, else the Sender
    std::vector<TAddress> to;
    std::vector<TAddress> cc;
    std::vector<TAddress> bcc;
    std::vector<TAddress> replyTo;
    std::string messageId;               // without the angle brackets; empty when absent
    std::string inReplyTo;               // the first id of In-Reply-To, without brackets
    std::vector<std::string> references; // References ids in order, without brackets
    MailDate date = NULL_MAIL_DATE;      // NULL_MAIL_DATE when absent, INVALID_MAIL_DATE when unreadable
    bool hasAttachments = false;         // ListAttachments would list at least one part
    std::uint32_t bodyType = BT_PLAIN;   // BT_HTML when the message has an HTML body
};

// Never fails: a message without a header block gives empty fields (and NULL_MAIL_DATE).
TParsedHeaders ParseHeaders(std::string_view raw);

// The addresses of a list as a user writes one (a filter's forward address, say): an RFC 5322
// address list read by the same parser as the headers, where ";" also separates outside quotes.
// '"Doe, Jane" <j@x.org>; b@y.org' gives two entries. Entries without an address are left out.
std::vector<TAddress> ParseAddresses(std::string_view text);

// What the store keeps of a message it files, from one parse (ParseHeaders, TextForSearch,
// HeaderBlock and the attachment count would each parse the message again).
struct TMessageSummary
{
    TParsedHeaders headers;
    std::string searchText;            // as TextForSearch
    std::string headerBlock;           // as HeaderBlock
    std::uint32_t attachmentCount = 0; // ListAttachments(raw).size()
};

TMessageSummary Summarise(std::string_view raw);

// The top-level header block decoded to UTF-8: one unfolded "Name: value" line per field, in
// order, each ended by '\n'. Empty when the message has no header block.
std::string HeaderBlock(std::string_view raw);

// The decoded value of the first top-level field called name (case-insensitive); empty when absent.
std::string GetHeader(std::string_view raw, std::string_view name);

// Writes the body to bodyPath as UTF-8 (created or truncated). An HTML body carries a
// <meta charset="utf-8"> (any other charset declaration in it is replaced); a plain body is
// written as text. For HTML, the inline parts referred to by cid: URLs are written beside the
// body file under safe unique names and the references in the HTML point to those files;
// their full paths are appended to extraFiles (the caller removes them with the body file).
// False only when bodyPath cannot be written; files already written are then in extraFiles.
bool WriteBodyFiles(std::string_view raw, const std::string& bodyPath, std::vector<std::string>& extraFiles);

// form BF_HTML: the HTML body (UTF-8), or the text body turned into escaped HTML when there is
// none. form BF_TEXT: the text body, or text derived from the HTML (tags stripped, entities
// decoded, line structure kept) when there is no text part. False only for an unknown form.
bool GetBody(std::string_view raw, int form, std::string& out);

// One attachment: a part that is not the body and not an inline cid: resource of an HTML body.
struct TAttachmentPart
{
    std::uint32_t index = 0; // position in ListAttachments' result; what SaveAttachment takes
    std::string fileName;    // decoded name as the message gives it (not yet safe for disk;
                             // see SafeFileName); a made-up "attachment-N" when it has none
    std::string mimeType;    // "type/subtype", lower case
    std::uint64_t size = 0;  // decoded bytes
};

std::vector<TAttachmentPart> ListAttachments(std::string_view raw);

// The decoded bytes of the attachment at index. False when the index is out of range.
bool GetAttachmentData(std::string_view raw, std::uint32_t index, std::string& bytes);

// Writes the attachment at index into folder, under SafeFileName of its name. With
// uniqueInFolder an existing file is never replaced: " (2)", " (3)" ... are added before the
// extension. Without it an existing regular file of that name is replaced. The path never
// leaves folder and no symbolic link is followed. outPath receives the full path written.
// False when the index is out of range, folder is not a folder, or the write fails (no partial
// file is left then).
bool SaveAttachment(std::string_view raw, std::uint32_t index, const std::string& folder,
                    std::string& outPath, bool uniqueInFolder);

// The same, under a name the user chose (made safe with SafeFileName; never a path).
bool SaveAttachmentAs(std::string_view raw, std::uint32_t index, const std::string& folder,
                      std::string_view fileName, std::string& outPath, bool uniqueInFolder);

// A name safe as one file name in any folder: the last path part only ('/' and '\\' both
// separate), control characters and characters other systems refuse removed, leading dots and
// spaces removed, trailing dots and spaces removed, at most 200 bytes (UTF-8 kept whole).
// Never empty: "attachment" when nothing is left.
std::string SafeFileName(std::string_view name);

// The message as readable text: the header block "From:", "To:", "Cc:", "Date:", "Subject:"
// (lines without a value left out), a blank line, then the text body (GetBody BF_TEXT).
std::string MessageAsText(std::string_view raw);

// The decoded subject, a newline, then the text body: what find and the filters look at.
std::string TextForSearch(std::string_view raw);

// One attachment of a message to build: a file on disk, or bytes in memory (path empty).
struct TDraftAttachment
{
    std::string path;     // file to read; empty when data holds the bytes
    std::string name;     // file name shown in the message; empty: the last part of path
    std::string mimeType; // empty: guessed from the name's extension
    std::string data;     // the bytes, when path is empty
};

struct TDraft
{
    TAddress from;
    std::vector<TAddress> to;
    std::vector<TAddress> cc;
    std::vector<TAddress> bcc; // kept in the built message; the sender strips it
    std::string subject;       // UTF-8
    std::string textBody;      // UTF-8
    std::string htmlBody;      // UTF-8; non-empty: text and HTML as alternatives
    std::vector<TDraftAttachment> attachments;
    std::string inReplyTo;                                         // without brackets; empty: no In-Reply-To
    std::vector<std::string> references;                           // without brackets
    std::vector<std::pair<std::string, std::string>> extraHeaders; // name, UTF-8 value
    MailDate date = NULL_MAIL_DATE;                                // NULL_MAIL_DATE: now
    std::string messageId; // without brackets; empty: a new one is made
};

// Builds a complete message: MIME-Version, Date, Message-ID, RFC 2047 words for non-ASCII
// header text, UTF-8 bodies in quoted-printable or base64 (whichever fits), multipart/mixed
// when there are attachments. CR and LF inside header values and names are never passed
// through (no header injection). False when an attachment file cannot be read; raw is then
// left unchanged.
bool BuildMessage(const TDraft& draft, std::string& raw);

// The draft of a reply to originalRaw: To is the Reply-To (else the From); with all, the
// original To and Cc are added (To to To, Cc to Cc) less ownAddress (compared without case) and
// less duplicates; "Re: " put before the subject unless it already starts with it (any case);
// the text body quoted with "> " under an attribution line ("On <date>, <name> wrote:", the date
// in local time and the C library's locale); In-Reply-To and References set.
// out.from.address is ownAddress. False only when out could not be filled (never for text input).
bool BuildReply(std::string_view originalRaw, bool all, const std::string& ownAddress, TDraft& out);

// What a stored draft carries beyond the fields a message record holds: In-Reply-To,
// References, its Message-ID and every field BuildMessage does not write itself (Reply-To,
// X- fields, ...), copied from storedRaw into draft where draft does not set them. A draft
// rebuilt from the write window's record keeps them, so a reply still threads once sent.
void KeepDraftHeaders(std::string_view storedRaw, TDraft& draft);

// The draft of a forward: "Fw: " before the subject unless it starts with it (any case); the
// body is the original's header block then its text body; the original's attachments are
// kept as in-memory attachments. No recipients.
bool BuildForward(std::string_view originalRaw, TDraft& out);

} // namespace mime
