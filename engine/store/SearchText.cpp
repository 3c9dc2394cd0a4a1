#include "engine/store/SearchText.h"

#include <cstring>
#include <glib.h>
#include <memory>
#include <unordered_set>

namespace SearchText {

namespace {
// Calls word(start, length) for each maximal run of word bytes, in order; stops when it returns
// false.
template <typename F> void ForEachWord(std::string_view text, F&& word)
{
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && !IsWordByte(static_cast<unsigned char>(text[i])))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && IsWordByte(static_cast<unsigned char>(text[i])))
            ++i;
        if (i > start && !word(start, i - start))
            return;
    }
}

struct GFreeDeleter
{
    void operator()(gchar* p) const { g_free(p); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;

// Folding is per character (no context), so the folds of the two-byte characters (U+0080 to
// U+07FF: Latin, Greek, Cyrillic, Hebrew, Arabic...) are asked of GLib once and kept. A run made
// of such characters alone is folded from the table, with no allocation; any other run (three-
// and four-byte characters, invalid bytes) still goes to GLib whole.
struct TTwoByteFolds
{
    struct TFold
    {
        char bytes[7];
        unsigned char length; // 0: not kept, ask GLib
    };
    TFold fold[0x800 - 0x80];
    TTwoByteFolds()
    {
        for (unsigned cp = 0x80; cp < 0x800; ++cp) {
            const char in[2] = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
            const GText folded(g_utf8_casefold(in, 2));
            const std::size_t n = std::strlen(folded.get());
            TFold& f = fold[cp - 0x80];
            f.length = n <= sizeof f.bytes ? static_cast<unsigned char>(n) : 0;
            if (f.length)
                std::memcpy(f.bytes, folded.get(), n);
        }
    }
};

// Folds run (bytes >= 0x80 only) from the table; false, with out as it was, when it holds
// anything but two-byte characters the table keeps.
bool FoldTwoByteRun(std::string_view run, std::string& out)
{
    static const TTwoByteFolds table;
    if (run.size() % 2 != 0)
        return false;
    const std::size_t start = out.size();
    for (std::size_t i = 0; i < run.size(); i += 2) {
        const auto lead = static_cast<unsigned char>(run[i]);
        const auto next = static_cast<unsigned char>(run[i + 1]);
        // C0 and C1 would be overlong forms; a continuation byte must follow.
        const TTwoByteFolds::TFold* f = nullptr;
        if (lead >= 0xC2 && lead <= 0xDF && (next & 0xC0) == 0x80)
            f = &table.fold[(((lead & 0x1Fu) << 6) | (next & 0x3Fu)) - 0x80];
        if (!f || !f->length) {
            out.resize(start);
            return false;
        }
        out.append(f->bytes, f->length);
    }
    return true;
}

// A run of bytes >= 0x80, folded by GLib (full folding: one character may become several).
void FoldRun(std::string_view run, std::string& out)
{
    if (FoldTwoByteRun(run, out))
        return;
    const gchar* end = nullptr;
    if (g_utf8_validate(run.data(), static_cast<gssize>(run.size()), &end)) {
        const GText folded(g_utf8_casefold(run.data(), static_cast<gssize>(run.size())));
        out += folded.get();
        return;
    }
    const GText valid(g_utf8_make_valid(run.data(), static_cast<gssize>(run.size())));
    const GText folded(g_utf8_casefold(valid.get(), -1));
    out += folded.get();
}

struct TTokenizer
{
};

int Create(void*, const char**, int, Fts5Tokenizer** out)
{
    *out = reinterpret_cast<Fts5Tokenizer*>(new TTokenizer);
    return SQLITE_OK;
}

void Delete(Fts5Tokenizer* t)
{
    delete reinterpret_cast<TTokenizer*>(t);
}

int Tokenize(Fts5Tokenizer*, void* ctx, int, const char* text, int n,
             int (*token)(void*, int, const char*, int, int, int))
{
    int rc = SQLITE_OK;
    ForEachWord(std::string_view(text, static_cast<std::size_t>(n)), [&](std::size_t start, std::size_t len) {
        const int b = static_cast<int>(start), e = static_cast<int>(start + len);
        rc = token(ctx, 0, text + b, e - b, b, e);
        return rc == SQLITE_OK;
    });
    return rc;
}

fts5_api* Fts5Api(sqlite3* db)
{
    fts5_api* api = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &st, nullptr) != SQLITE_OK)
        return nullptr;
    sqlite3_bind_pointer(st, 1, reinterpret_cast<void*>(&api), "fts5_api_ptr", nullptr);
    sqlite3_step(st);
    sqlite3_finalize(st);
    return api;
}
} // namespace

std::string Fold(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    std::size_t i = 0;
    while (i < s.size()) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            // A run of ASCII in one step: lower-cased into room made for it at once.
            std::size_t end = i;
            while (end < s.size() && static_cast<unsigned char>(s[end]) < 0x80)
                ++end;
            const std::size_t at = out.size();
            out.resize(at + (end - i));
            char* d = out.data() + at;
            for (; i < end; ++i, ++d) {
                const char c = s[i];
                *d = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
            }
            continue;
        }
        // ASCII bytes never occur inside a multi-byte sequence, so a run of high bytes is whole
        // characters (or invalid ones, made valid first).
        const std::size_t start = i;
        while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x80)
            ++i;
        FoldRun(s.substr(start, i - start), out);
    }
    return out;
}

TQuery ParseQuery(std::string_view q)
{
    TQuery out;
    std::vector<std::string_view> words;
    ForEachWord(q, [&](std::size_t start, std::size_t len) {
        words.push_back(q.substr(start, len));
        return true;
    });
    if (words.empty())
        return out;
    // A word with a separator before it in the query starts a word of the text; one with a
    // separator after it ends one.
    const bool sepBefore = !IsWordByte(static_cast<unsigned char>(q.front()));
    const bool sepAfter = !IsWordByte(static_cast<unsigned char>(q.back()));
    for (std::size_t k = 0; k < words.size(); ++k) {
        const bool starts = k > 0 || sepBefore;
        const bool ends = k + 1 < words.size() || sepAfter;
        const TQuery::EMatch m = starts && ends ? TQuery::EMatch::Exact
                                 : starts       ? TQuery::EMatch::Prefix
                                 : ends         ? TQuery::EMatch::Suffix
                                                : TQuery::EMatch::Contains;
        out.words.push_back({std::string(words[k]), m});
    }
    out.indexAnswers = words.size() == 1 && !sepBefore && !sepAfter;
    return out;
}

std::string DistinctWords(std::string_view text)
{
    std::unordered_set<std::string_view> seen;
    // About one distinct word in eight bytes of mail: the set rarely grows past this.
    seen.reserve(text.size() / 8 + 16);
    std::string out;
    out.reserve(text.size() / 2);
    ForEachWord(text, [&](std::size_t start, std::size_t len) {
        const std::string_view w = text.substr(start, len);
        if (seen.insert(w).second) {
            if (!out.empty())
                out += ' ';
            out += w;
        }
        return true;
    });
    return out;
}

bool TermMatches(std::string_view term, const TQuery::TWord& w)
{
    switch (w.match) {
    case TQuery::EMatch::Exact:
        return term == w.text;
    case TQuery::EMatch::Prefix:
        return term.substr(0, w.text.size()) == w.text;
    case TQuery::EMatch::Suffix:
        return term.size() >= w.text.size() && term.substr(term.size() - w.text.size()) == w.text;
    case TQuery::EMatch::Contains:
        return term.find(w.text) != std::string_view::npos;
    }
    return false;
}

int RegisterTokenizer(sqlite3* db)
{
    fts5_api* api = Fts5Api(db);
    if (!api)
        return SQLITE_ERROR;
    static fts5_tokenizer tokenizer{&Create, &Delete, &Tokenize};
    return api->xCreateTokenizer(api, "mbword", nullptr, &tokenizer, nullptr);
}

} // namespace SearchText
