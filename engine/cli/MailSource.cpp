/*
 * Turns mbox files, maildir folders and single message files into a stream of TSourceMessage, and
 * formats messages as mbox entries. ClassifySource finds the kind and byte count of a path;
 * ReadSource then takes that kind and pushes the messages into the caller's sink, with mbox data
 * going through SplitMbox on a mapped file. Quoting and the From line are written and read by
 * paired functions, so a change on one side must be matched on the other. No state is kept between
 * calls.
 */
#include "engine/cli/MailSource.h"

#include "config/FileUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace cli {
namespace {
std::string ErrnoText(const std::string& path)
{
    return path + ": " + std::strerror(errno);
}

// A read-only view of a whole file; large mbox files are never copied as a whole.
class CMappedFile
{
public:
    // Call once per object: the destructor releases one descriptor and one mapping. A failed step
    // returns at once, so errno still names its cause for ErrnoText, and whatever was opened by
    // then is left to the destructor.
    bool Open(const std::string& path)
    {
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            return false;
        struct stat sb
        {
        };
        if (::fstat(m_fd, &sb) != 0)
            return false;
        m_size = static_cast<std::size_t>(sb.st_size);
        // mmap rejects a length of zero, so an empty file succeeds without a mapping and View() is
        // empty.
        if (m_size == 0)
            return true;
        void* p = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, m_fd, 0);
        if (p == MAP_FAILED)
            return false;
        m_data = static_cast<const char*>(p);
        ::madvise(p, m_size, MADV_SEQUENTIAL);
        return true;
    }
    ~CMappedFile()
    {
        if (m_data)
            ::munmap(const_cast<char*>(m_data), m_size);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // The view points into the mapping and dies with this object; whatever must live longer has to
    // be copied out.
    std::string_view View() const { return m_data ? std::string_view(m_data, m_size) : std::string_view(); }

private:
    int m_fd = -1;
    const char* m_data = nullptr;
    std::size_t m_size = 0;
};

// A line of the form ">...>From " (at least one '>').
bool IsQuotedFromLine(std::string_view line)
{
    // ">>From x" gives i = 2 and matches; "From x" gives i = 0 and does not; "> From x" fails
    // because a blank follows the '>'.
    std::size_t i = 0;
    while (i < line.size() && line[i] == '>')
        ++i;
    return i > 0 && line.substr(i, 5) == "From ";
}

// Hands each line to rewrite together with its line end, so CRLF and a missing final newline
// survive. rewrite appends to out what should be kept.
template <typename F> std::string RewriteLines(std::string_view text, F&& rewrite)
{
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        const std::size_t end = eol == std::string_view::npos ? text.size() : eol + 1;
        rewrite(text.substr(pos, end - pos), out);
        pos = end;
    }
    return out;
}

// Exact case, English names; gives 0 to 11 as tm_mon wants it, or -1.
int MonthIndex(std::string_view m)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i)
        if (m == months[i])
            return i;
    return -1;
}

bool IsWeekday(std::string_view d)
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    return std::any_of(std::begin(days), std::end(days), [&](const char* x) { return d == x; });
}

// Digits only, no sign or blank. The limit of nine digits keeps the value at or below 999999999,
// which fits a 32-bit int. On failure v may hold part of the number.
bool ToInt(std::string_view s, int& v)
{
    if (s.empty() || s.size() > 9)
        return false;
    v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    return true;
}

// Drops the blank line that separates an mbox entry from the next one.
std::string_view DropSeparator(std::string_view chunk)
{
    if (chunk == "\n")
        return {};
    if (chunk == "\r\n")
        return {};
    // Only the last line end goes: "a\n\n" becomes "a\n", so the message's final line keeps its
    // own.
    if (chunk.size() >= 2 && chunk.substr(chunk.size() - 2) == "\n\n")
        return chunk.substr(0, chunk.size() - 1);
    if (chunk.size() >= 4 && chunk.substr(chunk.size() - 4) == "\r\n\r\n")
        return chunk.substr(0, chunk.size() - 2);
    return chunk;
}

struct TMaildirEntry
{
    std::string path;
    std::string name;
    std::int64_t mtimeNs = 0;
    bool unread = true;
    std::uint64_t size = 0;
};

// Files of new/ and cur/ (names starting with a dot are not mail), in delivery order.
bool ListMaildir(const std::string& dir, std::vector<TMaildirEntry>& out, std::string& error)
{
    for (const char* sub : {"new", "cur"}) {
        const bool isCur = std::strcmp(sub, "cur") == 0;
        std::error_code ec;
        fs::directory_iterator it(fs::path(dir) / sub, ec);
        if (ec) {
            error = dir + "/" + sub + ": " + ec.message();
            return false;
        }
        for (const fs::directory_entry& e : it) {
            const std::string name = e.path().filename().string();
            if (name.empty() || name[0] == '.')
                continue;
            struct stat sb
            {
            };
            // stat follows symbolic links, so a link to a regular file counts as mail. An entry
            // that cannot be looked up is passed over without an error.
            if (::stat(e.path().c_str(), &sb) != 0 || !S_ISREG(sb.st_mode))
                continue;
            TMaildirEntry m;
            m.path = e.path().string();
            m.name = name;
            // Nanoseconds keep the order of mail delivered within the same second.
            m.mtimeNs = static_cast<std::int64_t>(sb.st_mtim.tv_sec) * 1000000000 + sb.st_mtim.tv_nsec;
            m.size = static_cast<std::uint64_t>(sb.st_size);
            // Flags after ":2,"; S is "seen". Mail in new/ has not been looked at yet.
            if (isCur) {
                const std::size_t info = name.rfind(":2,");
                // The search starts behind ":2,", so an S in the rest of the name does not count:
                // "S1.host:2,F" stays unread, "1.host:2,FS" is read.
                m.unread = info == std::string::npos || name.find('S', info + 3) == std::string::npos;
            }
            out.push_back(std::move(m));
        }
    }
    // Merges new/ and cur/ into one sequence; the name breaks ties, so the result does not depend
    // on the order the directory yields.
    std::sort(out.begin(), out.end(), [](const TMaildirEntry& a, const TMaildirEntry& b) {
        return a.mtimeNs != b.mtimeNs ? a.mtimeNs < b.mtimeNs : a.name < b.name;
    });
    return true;
}

// The error_code overload makes a missing path or a failed lookup give false instead of throwing.
bool IsDir(const fs::path& p)
{
    std::error_code ec;
    return fs::is_directory(p, ec);
}
} // namespace

std::string UnquoteFromLines(std::string_view text)
{
    // Every quoted line contains ">From ", so text without it can skip the line walk.
    if (text.find(">From ") == std::string_view::npos)
        return std::string(text);
    return RewriteLines(text, [](std::string_view line, std::string& out) {
        if (IsQuotedFromLine(line))
            line.remove_prefix(1);
        out.append(line);
    });
}

std::string QuoteFromLines(std::string_view text)
{
    if (text.find("From ") == std::string_view::npos)
        return std::string(text);
    return RewriteLines(text, [](std::string_view line, std::string& out) {
        // Lines already quoted need another '>' too: if ">From " were left alone, unquoting would
        // turn it into "From " and the round trip would lose a character.
        if (line.substr(0, 5) == "From " || IsQuotedFromLine(line))
            out += '>';
        out.append(line);
    });
}

// Cuts the line into words, then tries each one as the weekday until all fields fit. For "joe Mon
// Jan  5 10:20:30 2015" the match is at i = 1; the double blank makes no empty word. A failed try
// moves on, so a sender containing "Mon" does not hide the real date.
MailDate ParseFromLineDate(std::string_view line)
{
    std::vector<std::string_view> tok;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r'))
            ++pos;
        std::size_t end = pos;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
            ++end;
        if (end > pos)
            tok.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    // The sender may hold blanks, so look for the date wherever its weekday and month appear:
    // Www Mmm dd hh:mm[:ss] [zone] yyyy.
    for (std::size_t i = 0; i + 5 <= tok.size(); ++i) {
        if (!IsWeekday(tok[i]))
            continue;
        const int mon = MonthIndex(tok[i + 1]);
        int day = 0;
        if (mon < 0 || !ToInt(tok[i + 2], day) || day < 1 || day > 31)
            continue;
        int h = 0, m = 0, s = 0;
        const std::string_view t = tok[i + 3];
        const std::size_t c1 = t.find(':');
        // Without a second colon c2 is npos and the seconds stay 0, so "10:20" is accepted. A
        // value of 60 seconds is allowed for leap seconds.
        const std::size_t c2 = c1 == std::string_view::npos ? c1 : t.find(':', c1 + 1);
        if (c1 == std::string_view::npos || !ToInt(t.substr(0, c1), h) ||
            !ToInt(t.substr(c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1),
                   m) ||
            (c2 != std::string_view::npos && !ToInt(t.substr(c2 + 1), s)) || h > 23 || m > 59 || s > 60)
            continue;
        int year = 0;
        std::size_t y = i + 4;
        // "CET" and "+0100" both fail ToInt, which moves y on by one. The zone is skipped, not
        // applied to the time.
        if (y < tok.size() && !ToInt(tok[y], year))
            ++y; // a zone name between time and year
        // The loop only guarantees a word at i + 4, so after skipping a zone y may be past the
        // end.
        if (y >= tok.size() || !ToInt(tok[y], year) || year < 1900 || year > 9999)
            continue;
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = mon;
        tm.tm_mday = day;
        tm.tm_hour = h;
        tm.tm_min = m;
        tm.tm_sec = s;
        return static_cast<MailDate>(::timegm(&tm));
    }
    return NULL_MAIL_DATE;
}

// Blanks and control characters are removed, not replaced: "J Doe" becomes "JDoe". The cast to
// unsigned char keeps bytes from 0x80 up, which a signed char would make negative.
std::string MakeFromLine(std::string_view sender, MailDate date)
{
    std::string who;
    for (char c : sender)
        if (static_cast<unsigned char>(c) > ' ' && c != 0x7F)
            who += c;
    if (who.empty())
        who = "MAILER-DAEMON";
    // Without a real date the line carries the epoch, "Thu Jan  1 00:00:00 1970", so it still has
    // the form the parser expects.
    std::time_t t = IsRealMailDate(date) ? static_cast<std::time_t>(date) : 0;
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tm);
    return "From " + who + " " + buf + "\n";
}

std::string MboxEntry(std::string_view raw, std::string_view sender, MailDate date)
{
    std::string out = MakeFromLine(sender, date);
    out += QuoteFromLines(raw);
    // Without this line end the '\n' below would merely end the last line, and the next entry
    // would have no blank line before it to mark its start.
    if (!raw.empty() && raw.back() != '\n')
        out += '\n';
    out += '\n';
    return out;
}

// data must be empty or start with "From ", since five bytes are skipped unchecked. Later rounds
// keep this rule themselves: next is set just behind the newline of a "\nFrom " match.
bool SplitMbox(std::string_view data, const std::string& origin, const MessageSink& sink)
{
    std::size_t pos = 0;
    int index = 0;
    while (pos < data.size()) {
        const std::size_t eol = data.find('\n', pos);
        const std::string_view fromLine =
            data.substr(pos + 5, eol == std::string_view::npos ? std::string_view::npos : eol - pos - 5);
        const std::size_t start = eol == std::string_view::npos ? data.size() : eol + 1;
        // The next entry starts at "From " right after a blank line.
        std::size_t next = data.size();
        for (std::size_t from = start; from < data.size();) {
            const std::size_t h = data.find("\nFrom ", from);
            if (h == std::string_view::npos)
                break;
            // h is the newline that ends the line before "From ". That line is blank if another
            // newline comes right before h, or if h is the first byte of the message; the second
            // half is the same test with a '\r' in between. "text\nFrom me" fits neither, so it
            // stays in the body.
            const bool blankBefore = data[h - 1] == '\n' || h == start ||
                                     (data[h - 1] == '\r' && (h - 1 == start || data[h - 2] == '\n'));
            if (blankBefore) {
                next = h + 1;
                break;
            }
            from = h + 1;
        }
        TSourceMessage m;
        m.raw = UnquoteFromLines(DropSeparator(data.substr(start, next - start)));
        m.received = ParseFromLineDate(fromLine);
        m.origin = origin + ", message " + std::to_string(++index);
        // Includes the From line and the separator, so the entries add up to the size of data and
        // a progress bar can reach its end.
        m.sourceBytes = next - pos;
        // A sink that stops the walk is not an error, hence true.
        if (!sink(std::move(m)))
            return true;
        pos = next;
    }
    return true;
}

bool ClassifySource(const std::string& path, ESourceKind& kind, std::uint64_t& bytes, std::string& error)
{
    bytes = 0;
    struct stat sb
    {
    };
    if (::stat(path.c_str(), &sb) != 0) {
        error = ErrnoText(path);
        return false;
    }
    if (S_ISDIR(sb.st_mode)) {
        const fs::path p(path);
        if (!IsDir(p / "cur") || !IsDir(p / "new")) {
            error = path + ": a folder that is not a maildir (it needs cur/ and new/)";
            return false;
        }
        std::vector<TMaildirEntry> entries;
        if (!ListMaildir(path, entries, error))
            return false;
        for (const auto& e : entries)
            bytes += e.size;
        kind = ESourceKind::Maildir;
        return true;
    }
    if (!S_ISREG(sb.st_mode)) {
        error = path + ": not a file or folder";
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = ErrnoText(path);
        return false;
    }
    char head[5] = {};
    // A file of fewer than five bytes gives n < 5 and is classed as Message below, even when it is
    // empty.
    const ssize_t n = ::read(fd, head, sizeof head);
    // close may overwrite errno, so the value from read is saved here and put back before
    // ErrnoText uses it.
    const int e = errno;
    ::close(fd);
    if (n < 0) {
        errno = e;
        error = ErrnoText(path);
        return false;
    }
    // A message's first line is a header field ("Name:"), never "From " with a blank.
    kind = n == 5 && std::memcmp(head, "From ", 5) == 0 ? ESourceKind::Mbox : ESourceKind::Message;
    bytes = static_cast<std::uint64_t>(sb.st_size);
    return true;
}

bool ReadSource(const std::string& path, ESourceKind kind, const MessageSink& sink, std::string& error)
{
    switch (kind) {
    case ESourceKind::Mbox: {
        CMappedFile file;
        if (!file.Open(path)) {
            error = ErrnoText(path);
            return false;
        }
        return SplitMbox(file.View(), path, sink);
    }
    case ESourceKind::Maildir: {
        std::vector<TMaildirEntry> entries;
        // The folder is listed afresh, so the entries can differ from those ClassifySource added
        // up.
        if (!ListMaildir(path, entries, error))
            return false;
        for (TMaildirEntry& e : entries) {
            TSourceMessage m;
            if (FileUtil::ReadFile(e.path, m.raw))
                m.received = static_cast<MailDate>(e.mtimeNs / 1000000000);
            else
                m.raw.clear();
            m.unread = e.unread;
            // The path is moved out only now because ReadFile needed it above.
            m.origin = std::move(e.path);
            m.sourceBytes = e.size;
            if (!sink(std::move(m)))
                break;
        }
        return true;
    }
    case ESourceKind::Message: {
        TSourceMessage m;
        if (!FileUtil::ReadFile(path, m.raw)) {
            error = ErrnoText(path);
            return false;
        }
        // received stays NULL_MAIL_DATE, as a lone file has no delivery date taken from it. The
        // sink's answer is ignored: there is no further message to stop.
        m.origin = path;
        m.sourceBytes = m.raw.size();
        sink(std::move(m));
        return true;
    }
    }
    return false;
}

} // namespace cli
