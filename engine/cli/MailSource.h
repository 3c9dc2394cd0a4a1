#pragma once
// Reading mail from the files other programs leave behind (mbox files, maildir folders, single
// message files) and writing mbox files. No engine state: the tool hands what it reads to the
// message manager.
//
// mbox here is the reversible variant: on export every line that starts with any number of '>'
// followed by "From " gets one more '>', and on import one '>' is taken from such lines. A message
// starts at a "From " line at the start of the file or after a blank line; the blank line before
// it belongs to the file, not to the message.

#include "maileng/Types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace cli {

struct TSourceMessage
{
    std::string raw;
    MailDate received = NULL_MAIL_DATE; // NULL_MAIL_DATE: the store records "now"
    bool unread = true;
    std::string origin;            // for error messages: "file" or "file, message 12"
    std::uint64_t sourceBytes = 0; // bytes of the source this message used up (progress)
};

enum class ESourceKind
{
    Mbox,
    Maildir,
    Message,
};

// What a path holds; false with a reason when it is neither a maildir, an mbox file nor a message.
bool ClassifySource(const std::string& path, ESourceKind& kind, std::uint64_t& bytes, std::string& error);

// Calls sink for every message of the source, in the source's order (maildir: by delivery time,
// then name). A sink returning false stops the walk. False with a reason when the source itself
// cannot be read; a single unreadable maildir file is reported through sink with an empty raw and
// origin set, so the caller can count it as failed and go on.
using MessageSink = std::function<bool(TSourceMessage&&)>;
bool ReadSource(const std::string& path, ESourceKind kind, const MessageSink& sink, std::string& error);

// The pieces of the mbox reader, on bytes in memory.
// Splits an mbox image into messages (unquoted), each with the date of its "From " line.
bool SplitMbox(std::string_view data, const std::string& origin, const MessageSink& sink);
// Takes one '>' from each line of the form ">...>From ".
std::string UnquoteFromLines(std::string_view text);
// Adds one '>' to each line of the form ">...>From " or "From ".
std::string QuoteFromLines(std::string_view text);
// The date of a "From sender Www Mmm dd hh:mm:ss yyyy" line (rest of the line after "From "),
// NULL_MAIL_DATE when none can be read. Taken as UTC.
MailDate ParseFromLineDate(std::string_view line);
// "From <sender> <asctime of date in UTC>\n"; the sender is made one word, "MAILER-DAEMON" when empty.
std::string MakeFromLine(std::string_view sender, MailDate date);
// One message as an mbox entry: From line, quoted text, a line end when the text lacks one, and
// the separating blank line.
std::string MboxEntry(std::string_view raw, std::string_view sender, MailDate date);

} // namespace cli
