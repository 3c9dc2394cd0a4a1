#pragma once
// Which parts of a parsed message are its body, which are inline resources of the HTML body
// and which are attachments. Every pointer is borrowed from the message analysed and lives as
// long as it does. Thread: any (one message per thread).

#include "engine/mime/GMimeWrap.h"

#include <map>
#include <string>
#include <vector>

namespace mime {

struct TMessageLayout
{
    GMimePart* text = nullptr; // the plain text body, if any
    GMimePart* html = nullptr; // the HTML body, if any
    // Inline parts the HTML body refers to by cid:, keyed by Content-ID.
    std::map<std::string, GMimePart*> resources;
    // Parts offered to the user: GMimePart or GMimeMessagePart, in document order.
    std::vector<GMimeObject*> attachments;
    // True when no usable part was found at all (no body, no attachment): the caller then
    // shows the raw message as text rather than nothing.
    bool empty = true;
};

TMessageLayout AnalyseMessage(GMimeMessage* message);

// A text part's content as UTF-8 with '\n' line ends (charset from the part, or for HTML
// from its own declaration, else guessed).
std::string PartText(GMimePart* part);

// What the user sees as an attachment's name (a made-up one when it has none) and its size.
std::string AttachmentName(GMimeObject* object, std::size_t position);
std::uint64_t AttachmentSize(GMimeObject* object);
// The type an attachment is offered as: its own, but plain bytes for a subtree of parts cut off
// at the nesting limit (a multipart type with no parts would read back as nothing).
std::string AttachmentType(GMimeObject* object);
std::string AttachmentBytes(GMimeObject* object);

} // namespace mime
