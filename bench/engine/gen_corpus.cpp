// Writes a synthetic mail corpus for the import benchmarks: N messages averaging about 10 KB, one
// in ten with a binary attachment, one in five with an HTML alternative, as a maildir (some read,
// some new) and as an mbox of the same messages in the same order. Deterministic for a given N.
//
// Usage: mb_bench_gen N OUTDIR   (makes OUTDIR/maildir/{cur,new,tmp} and OUTDIR/corpus.mbox)

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <vector>

namespace {
// xorshift64*: small, fast and the same on every machine.
struct CRandom
{
    // Must not be zero: shifts and exclusive-ors of zero give zero, and every result would then be
    // zero.
    std::uint64_t s;
    std::uint64_t Next()
    {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        // The multiplication scrambles the result only; the state keeps the unmultiplied value.
        return s * 2685821657736338717ull;
    }
    // Gives 0 to n - 1; n must not be zero. Each call advances the shared state, so adding,
    // removing or reordering a draw anywhere changes the rest of the corpus.
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }
};

// The order matters. Message() draws subject words from the first 36 entries, up to "release", and
// puts them in the header unencoded, so these must stay ASCII. The accented words at the end reach
// only bodies, which are declared as UTF-8.
const char* const kWords[] = {
    "meeting",   "report",     "quarterly", "budget",   "review",  "schedule", "project",  "deadline",
    "update",    "please",     "attached",  "document", "thanks",  "regards",  "tomorrow", "morning",
    "afternoon", "team",       "customer",  "invoice",  "payment", "shipping", "order",    "delivery",
    "question",  "answer",     "draft",     "final",    "version", "change",   "request",  "approval",
    "server",    "network",    "backup",    "release",  "the",     "a",        "of",       "to",
    "and",       "in",         "is",        "for",      "on",      "with",     "that",     "this",
    "we",        "you",        "will",      "be",       "are",     "it",       "as",       "at",
    "by",        "an",         "our",       "your",     "can",     "not",      "all",      "new",
    "Zürich",    "café",       "naïve",     "résumé",   "Straße",  "größer",   "déjà",     "vu",
    "piñata",    "smörgåsbord"};
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];

const char* const kNames[] = {"Alice Archer", "Bob Baker",  "Carol Chen",   "Dan Dunn",
                              "Eve Evans",    "Frank Fox",  "Grace Green",  "Heidi Hall",
                              "Ivan Ivanov",  "Judy Jones", "Mallory Moss", "Peggy Park"};
constexpr std::size_t kNameCount = sizeof kNames / sizeof kNames[0];

std::string Address(std::size_t i)
{
    std::string a;
    // Setting bit 0x20 lower-cases ASCII letters, so the names may hold only such letters and
    // spaces.
    for (char c : std::string(kNames[i % kNameCount]))
        a += c == ' ' ? '.' : static_cast<char>(c | 0x20);
    return a + "@example" + std::to_string(i % 7) + ".org";
}

// Text in lines of at most 72 columns, about `bytes` long.
std::string Text(CRandom& r, std::size_t bytes)
{
    std::string out, line;
    while (out.size() + line.size() < bytes) {
        std::string w = kWords[r.Below(kWordCount)];
        // The extra 1 is the joining space: a line of 65 takes a word of 6 to make exactly 72,
        // while a line of 66 is written out first. Sizes are in bytes, so an accented letter
        // counts as two.
        if (line.size() + w.size() + 1 > 72) {
            out += line + "\n";
            line.clear();
            // About one line break in eight becomes a paragraph break.
            if (r.Below(8) == 0)
                out += "\n";
        }
        if (!line.empty())
            line += ' ';
        line += w;
    }
    // The unfinished last line is written too, so the result ends in a newline, which the
    // multipart layout and the mbox separator build on.
    out += line + "\n";
    return out;
}

std::string Base64(const std::string& in)
{
    static const char t[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t col = 0;
    for (std::size_t i = 0; i < in.size(); i += 3) {
        // Packs three bytes into 24 bits, with zeros for those past the end. The casts to unsigned
        // char stop bytes from 0x80 up from sign-extending over their neighbours.
        const std::uint32_t n = (static_cast<unsigned char>(in[i]) << 16) |
                                (i + 1 < in.size() ? static_cast<unsigned char>(in[i + 1]) << 8 : 0) |
                                (i + 2 < in.size() ? static_cast<unsigned char>(in[i + 2]) : 0);
        out += t[(n >> 18) & 63];
        out += t[(n >> 12) & 63];
        // One leftover byte gives two padding signs and two leftover bytes give one: a lone "A"
        // becomes "QQ==".
        out += i + 1 < in.size() ? t[(n >> 6) & 63] : '=';
        out += i + 2 < in.size() ? t[n & 63] : '=';
        // A line is full after 19 groups of four characters, which is 57 input bytes.
        if ((col += 4) >= 76) {
            out += "\n";
            col = 0;
        }
    }
    // A full last line already has its newline, and empty input gives an empty string.
    if (col)
        out += "\n";
    return out;
}

std::string Html(const std::string& text)
{
    std::string out = "<html><body><p>";
    // Works on single bytes: UTF-8 sequences pass through unchanged, and inserted entities are not
    // escaped again.
    for (char c : text) {
        if (c == '\n')
            out += "<br>\n";
        else if (c == '<')
            out += "&lt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out + "</p></body></html>\n";
}

std::string RfcDate(std::time_t t)
{
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char buf[64];
    // The fixed +0000 is right because the time was broken down as UTC. Day and month names are
    // English because the program stays in the default C locale.
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    return buf;
}

std::string Message(CRandom& r, std::size_t i, std::time_t date)
{
    // Indexes run over three times the name count, so one person appears under several addresses.
    // The name and the address must come from the same index to match.
    const std::size_t from = r.Below(kNameCount * 3), to = r.Below(kNameCount * 3);
    std::string subject;
    for (std::uint32_t n = 3 + r.Below(6); n > 0; --n)
        subject += std::string(subject.empty() ? "" : " ") + kWords[r.Below(36)];
    std::string h;
    h += "Return-Path: <" + Address(from) + ">\n";
    // The Received time is five seconds after the Date header, the same offset main uses for the
    // file time and the mbox separator.
    h += "Received: from mx" + std::to_string(i % 5) + ".example.net (mx.example.net [192.0.2." +
         std::to_string(i % 250) + "])\n\tby mail.example.org with ESMTPS id " +
         std::to_string(r.Next() % 1000000000) + "\n\tfor <" + Address(to) + ">; " + RfcDate(date + 5) + "\n";
    h += "From: " + std::string(kNames[from % kNameCount]) + " <" + Address(from) + ">\n";
    h += "To: " + std::string(kNames[to % kNameCount]) + " <" + Address(to) + ">\n";
    if (r.Below(3) == 0)
        h += "Cc: " + Address(to + 1) + ", " + Address(to + 2) + "\n";
    h += "Subject: " + std::string(r.Below(10) == 0 ? "=?UTF-8?Q?R=C3=A9sum=C3=A9_?= " : "") + subject + "\n";
    h += "Date: " + RfcDate(date) + "\n";
    // The index alone keeps the IDs unique within a corpus; the random part only varies their
    // look.
    h += "Message-ID: <" + std::to_string(i) + "." + std::to_string(r.Next() % 100000000) + "@example.org>\n";
    h += "MIME-Version: 1.0\n";

    const bool attachment = i % 10 == 3;
    // The draw is skipped for attachment messages, so the two forms exclude each other.
    const bool html = !attachment && r.Below(5) == 0;
    if (attachment) {
        const std::string text = Text(r, 2000 + r.Below(4000));
        std::string bin(12000 + r.Below(12000), '\0');
        // Takes the top byte of a fresh draw for each byte, giving 12000 to 23999 bytes of binary
        // data.
        for (char& c : bin)
            c = static_cast<char>(r.Next() >> 56);
        // Built in two steps: GCC 12 at -O3 reports a false -Wrestrict for "literal" + std::to_string(n).
        std::string b = "b";
        // The delimiter line cannot turn up inside a part: neither the word list nor the Base64
        // alphabet contains a hyphen.
        b += std::to_string(r.Next());
        return h + "Content-Type: multipart/mixed; boundary=\"" + b + "\"\n\n--" + b +
               "\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n" + text +
               "\n--" + b + "\nContent-Type: application/octet-stream; name=\"data-" + std::to_string(i) +
               ".bin\"\nContent-Disposition: attachment; filename=\"data-" + std::to_string(i) +
               ".bin\"\nContent-Transfer-Encoding: base64\n\n" + Base64(bin) + "\n--" + b + "--\n";
    }
    if (html) {
        // Shorter than a plain message's text, because the same text goes in twice, once plain and
        // once as HTML.
        const std::string text = Text(r, 1500 + r.Below(5000));
        std::string b = "a";
        b += std::to_string(r.Next());
        return h + "Content-Type: multipart/alternative; boundary=\"" + b + "\"\n\n--" + b +
               "\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n" + text +
               "\n--" + b + "\nContent-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n" +
               Html(text) + "\n--" + b + "--\n";
    }
    return h + "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n" +
           Text(r, 2000 + r.Below(12000));
}

bool WriteFile(const std::string& path, const std::string& bytes, std::time_t mtime)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the test so that the file is closed even after a short write. Its
    // result matters because buffered data may fail to reach the disk only then.
    if (std::fclose(f) != 0 || !ok)
        return false;
    // Set after closing, since a later write would replace the modification time. Mail programs
    // commonly take a maildir file's time as its arrival time.
    struct timeval tv[2] = {{mtime, 0}, {mtime, 0}};
    return ::utimes(path.c_str(), tv) == 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s N OUTDIR\n", argv[0]);
        return 2;
    }
    const long n = std::strtol(argv[1], nullptr, 10);
    const std::string out = argv[2];
    const std::string md = out + "/maildir";
    // Parents come before their subfolders. Results are ignored so that existing folders can be
    // reused; a folder that could not be made shows up when a file in it fails to open.
    for (const std::string& d : {out, md, md + "/cur", md + "/new", md + "/tmp"})
        ::mkdir(d.c_str(), 0700);
    std::FILE* mbox = std::fopen((out + "/corpus.mbox").c_str(), "wb");
    // Text that is not a number parses as 0 and is rejected here, which also keeps the averages at
    // the end from dividing by zero.
    if (n <= 0 || !mbox) {
        std::fprintf(stderr, "%s: cannot write the corpus\n", argv[0]);
        return 1;
    }
    CRandom r{0x9E3779B97F4A7C15ull};
    std::time_t date = 1672531200; // 2023-01-01
    std::uint64_t bytes = 0;
    for (long i = 0; i < n; ++i) {
        // Steps of 60 to 659 seconds make the dates strictly increasing, so both outputs are in
        // date order.
        date += 60 + r.Below(600);
        const std::string msg = Message(r, static_cast<std::size_t>(i), date);
        bytes += msg.size();
        const bool seen = r.Below(4) != 0;
        // In a maildir name, the suffix ":2,S" marks a message as seen. Unread ones go to new
        // without a suffix. The index keeps names unique.
        const std::string name =
            std::to_string(date) + ".M" + std::to_string(i) + "P1.bench" + (seen ? ":2,S" : "");
        std::string path = md;
        path += seen ? "/cur/" : "/new/";
        path += name;
        if (!WriteFile(path, msg, date + 5)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], name.c_str());
            return 1;
        }
        std::tm tm{};
        const std::time_t received = date + 5;
        ::gmtime_r(&received, &tm);
        char from[96];
        std::strftime(from, sizeof from, "%a %b %e %H:%M:%S %Y", &tm);
        // Generated text never starts a line with "From ", so no quoting is needed.
        std::fprintf(mbox, "From bench@example.org %s\n%s\n", from, msg.c_str());
    }
    std::fclose(mbox);
    std::printf("%ld messages, %.1f KB on average, %.1f MB\n", n, bytes / 1024.0 / static_cast<double>(n),
                bytes / 1048576.0);
    return 0;
}
