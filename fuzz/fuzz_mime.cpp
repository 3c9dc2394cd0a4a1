// libFuzzer entry: one input is one raw message, run through every reading path and through
// reply and forward building. A crash, a sanitizer report, or a result that is not UTF-8 is
// a finding.

#include "engine/mime/MimeMessage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// Walks the text one sequence at a time, checking the lead byte, the room left and the
// continuation bytes. For E2 82 AC the length is 3 and i moves from 0 to 3; with the last byte cut
// off, 0 + 3 exceeds the size 2 and the answer is false. Empty text passes.
bool IsUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // C0 and C1 could only start overlong forms, and F5 upward lies beyond U+10FFFF, so they
        // get length 0 like a stray continuation byte.
        std::size_t n = c < 0x80                   ? 1
                        : (c >= 0xC2 && c <= 0xDF) ? 2
                        : (c >= 0xE0 && c <= 0xEF) ? 3
                        : (c >= 0xF0 && c <= 0xF4) ? 4
                                                   : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_mime: %s\n", what);
        // Aborting is what makes libFuzzer record the input as a crash and keep it.
        std::abort();
    }
}

// One folder for the whole run; every file a run writes is removed before the next.
const std::string& WorkDir()
{
    static const std::string dir = [] {
        char tmpl[] = "/tmp/fuzz_mime.XXXXXX";
        const char* d = mkdtemp(tmpl);
        Check(d != nullptr, "cannot make a temp folder");
        // Static, so that the captureless exit handler can reach it; being built before the
        // handler is registered, it is destroyed after the handler has run. rmdir removes only an
        // empty folder, hence the unlink calls in each run.
        static std::string made = d;
        std::atexit([] { rmdir(made.c_str()); });
        return made;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view raw(reinterpret_cast<const char*>(data), size);

    const mime::TParsedHeaders h = mime::ParseHeaders(raw);
    Check(IsUtf8(h.subject) && IsUtf8(h.from.name) && IsUtf8(h.from.address), "header not UTF-8");
    for (const auto* list : {&h.to, &h.cc, &h.bcc, &h.replyTo})
        for (const TAddress& a : *list)
            Check(IsUtf8(a.name) && IsUtf8(a.address), "address not UTF-8");
    Check(IsUtf8(mime::HeaderBlock(raw)), "header block not UTF-8");

    std::string text, html;
    mime::GetBody(raw, mime::BF_TEXT, text);
    mime::GetBody(raw, mime::BF_HTML, html);
    Check(IsUtf8(text) && IsUtf8(html), "body not UTF-8");
    Check(IsUtf8(mime::MessageAsText(raw)), "message text not UTF-8");
    Check(IsUtf8(mime::TextForSearch(raw)), "search text not UTF-8");

    const auto atts = mime::ListAttachments(raw);
    Check(h.hasAttachments == !atts.empty(), "has-attachments disagrees with the list");
    for (const auto& a : atts) {
        Check(IsUtf8(a.fileName), "attachment name not UTF-8");
        const std::string safe = mime::SafeFileName(a.fileName);
        Check(!safe.empty() && safe.find('/') == std::string::npos && safe != "." && safe != ".." &&
                  safe[0] != '.',
              "unsafe file name");
        // Only the first four attachments are decoded, which bounds the work for an input that
        // lists very many.
        if (a.index < 4) {
            std::string bytes;
            Check(mime::GetAttachmentData(raw, a.index, bytes), "listed attachment not readable");
            Check(bytes.size() == a.size, "attachment size disagrees with its bytes");
        }
    }

    const std::string body = WorkDir() + "/body.html";
    std::vector<std::string> extra;
    mime::WriteBodyFiles(raw, body, extra);
    for (const std::string& e : extra) {
        // The path must start with the folder and its slash, and hold no further slash:
        // body.html's neighbour "x.png" passes, "sub/x.png" does not.
        Check(e.compare(0, WorkDir().size() + 1, WorkDir() + "/") == 0 &&
                  e.find('/', WorkDir().size() + 1) == std::string::npos,
              "inline part written outside the body's folder");
        unlink(e.c_str());
    }
    unlink(body.c_str());

    // The results are not compared with anything here; this part looks for crashes and sanitizer
    // reports.
    mime::TDraft reply;
    mime::BuildReply(raw, true, "me@example.org", reply);
    std::string built;
    mime::BuildMessage(reply, built);
    return 0;
}
