// Writing what a message holds to files: the body, its inline resources, attachments.

#include "config/FileUtil.h"
#include "engine/mime/Charset.h"
#include "engine/mime/HtmlText.h"
#include "engine/mime/MimeMessage.h"
#include "engine/mime/MimeParsed.h"
#include "engine/mime/SafeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace mime {
namespace {

// A hostile message can refer to thousands of inline parts; past this they stay unresolved.
constexpr std::size_t kMaxResourceFiles = 512;
// Counted in bytes of UTF-8 with the extension included, so 100 two-byte letters already fill it.
constexpr std::size_t kMaxNameBytes = 200;

// Decodes the UTF-8 sequence at s[i] (s is valid UTF-8); returns its length.
std::size_t NextCodePoint(std::string_view s, std::size_t i, std::uint32_t& cp)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // Keeps the reads below inside s when the last sequence is cut short. With i < s.size(), n
    // stays at least 1, so a caller that steps by n always moves on.
    if (i + n > s.size())
        n = s.size() - i;
    // The mask drops the length bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. E2 80 AE gives n = 3 and starts from 2, and the loop makes that 0x202E.
    cp = n == 1 ? c : c & (0x3F >> (n - 1));
    for (std::size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return n;
}

// Works on decoded code points, not bytes: 0x80 to 0x9F are control characters here, though the
// same values are ordinary continuation bytes in UTF-8. The slashes are not listed because
// SafeFileName has already cut at the last one.
bool IsRefusedCodePoint(std::uint32_t cp)
{
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F))
        return true; // control characters
    switch (cp) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '|':
    case '?':
    case '*':
        return true; // refused by other systems' file names; the file may travel
    default:
        break;
    }
    // Direction overrides make "gpj.exe" look like "exe.jpg"; invisible separators hide parts.
    return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E || cp == 0x200F ||
           cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF;
}

std::string TrimDotsAndSpaces(std::string s, bool leading)
{
    if (leading) {
        std::size_t i = 0;
        while (i < s.size() && (s[i] == '.' || s[i] == ' '))
            ++i;
        s.erase(0, i);
    } else {
        while (!s.empty() && (s.back() == '.' || s.back() == ' '))
            s.pop_back();
    }
    return s;
}

// Cuts to at most max bytes without splitting a character, keeping a short extension.
std::string Shorten(const std::string& name, std::size_t max)
{
    if (name.size() <= max)
        return name;
    std::string ext;
    const std::size_t dot = name.rfind('.');
    // The extension counts its dot and may be 16 bytes at most. A longer tail is treated as part
    // of the name, and a dot at position 0 starts no extension.
    if (dot != std::string::npos && dot > 0 && name.size() - dot <= 16)
        ext = name.substr(dot);
    // A 300-byte name ending in ".pdf" gets cut = 196. If name[196] is a continuation byte, the
    // loop steps back to the start of that character, so the result may be a little under max but
    // never over it. max must be at least 16, or this subtraction could wrap.
    std::size_t cut = max - ext.size();
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut) + ext;
}

// "/tmp/a.html" gives "/tmp", "/a.html" gives "/" and "a.html" gives ".", so the result can always
// be used as a folder.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool WriteWholeFile(const std::string& path, std::string_view bytes)
{
    // O_NOFOLLOW makes the open fail when the last part of path is a symbolic link. Mode 0600
    // counts only when the file is created; an existing file keeps its mode.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = FileUtil::WriteAll(fd, bytes);
    // close comes first in the expression so that the descriptor is released even after a failed
    // write; an error reported only at close also makes the result false.
    return ::close(fd) == 0 && ok;
}

GMimePart* FindByContentId(const TMessageLayout& layout, const std::string& cid)
{
    const auto it = layout.resources.find(cid);
    if (it != layout.resources.end())
        return it->second;
    // Some senders mark the pictures of the body as attachments too; show them all the same.
    for (GMimeObject* o : layout.attachments)
        if (GMIME_IS_PART(o) && gmw::ContentId(o) == cid)
            return GMIME_PART(o);
    return nullptr;
}

} // namespace

std::string SafeFileName(std::string_view name)
{
    const std::string valid = MakeValidUtf8(name);
    const std::size_t sep = valid.find_last_of("/\\");
    const std::string_view last =
        sep == std::string::npos ? std::string_view(valid) : std::string_view(valid).substr(sep + 1);
    std::string kept;
    kept.reserve(last.size());
    for (std::size_t i = 0; i < last.size();) {
        std::uint32_t cp = 0;
        const std::size_t n = NextCodePoint(last, i, cp);
        if (!IsRefusedCodePoint(cp))
            kept.append(last.substr(i, n));
        i += n;
    }
    // Leading dots go so that ".profile" does not become a hidden file: it is kept as "profile".
    kept = TrimDotsAndSpaces(TrimDotsAndSpaces(kept, true), false);
    // The second trim is needed because a cut without an extension can end right after a dot or a
    // space.
    kept = TrimDotsAndSpaces(Shorten(kept, kMaxNameBytes), false);
    return kept.empty() ? std::string("attachment") : kept;
}

bool WriteBodyFiles(std::string_view raw, const std::string& bodyPath, std::vector<std::string>& extraFiles)
{
    const CParsedMessage m(raw);
    const TMessageLayout& layout = m.Layout();
    if (!layout.html)
        return WriteWholeFile(bodyPath, m.TextBody());

    // The body file is written last, since the references can be rewritten only once each resource
    // has its final name.
    std::string html = PartText(layout.html);
    const std::string folder = FolderOf(bodyPath);
    std::map<std::string, std::string> urls;
    std::size_t written = 0;
    for (const std::string& cid : CidReferences(html)) {
        if (written >= kMaxResourceFiles)
            break;
        GMimePart* part = FindByContentId(layout, cid);
        if (!part)
            continue;
        std::string name = gmw::PartFileName(GMIME_OBJECT(part));
        if (name.empty())
            name = AttachmentName(GMIME_OBJECT(part), written);
        std::string path;
        if (!WriteFileInFolder(folder, SafeFileName(name), gmw::PartBytes(part), true, path))
            continue; // the picture stays missing; the text still shows
        // Recorded at once, so the caller can remove the file even if writing the body fails
        // later.
        extraFiles.push_back(path);
        // Only the file name goes into the URL, which therefore resolves against the folder of the
        // body file. It is taken from path, not from name, because making it unique may have
        // changed it.
        urls.emplace(cid, FileNameToUrl(path.substr(path.rfind('/') + 1)));
        ++written;
    }
    html = DeclareUtf8(RewriteCidReferences(html, urls));
    return WriteWholeFile(bodyPath, html);
}

bool SaveAttachmentAs(std::string_view raw, std::uint32_t index, const std::string& folder,
                      std::string_view fileName, std::string& outPath, bool uniqueInFolder)
{
    const CParsedMessage m(raw);
    const auto& atts = m.Layout().attachments;
    if (index >= atts.size())
        return false;
    // Both the name the user chose and the one from the message pass through SafeFileName, so
    // neither can lead out of folder.
    const std::string name =
        SafeFileName(fileName.empty() ? AttachmentName(atts[index], index) : std::string(fileName));
    return WriteFileInFolder(folder, name, AttachmentBytes(atts[index]), uniqueInFolder, outPath);
}

bool SaveAttachment(std::string_view raw, std::uint32_t index, const std::string& folder,
                    std::string& outPath, bool uniqueInFolder)
{
    // The empty name makes SaveAttachmentAs take the name from the message.
    return SaveAttachmentAs(raw, index, folder, {}, outPath, uniqueInFolder);
}

} // namespace mime
