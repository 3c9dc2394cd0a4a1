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

// A run of bytes >= 0x80, folded by GLib (full folding: one character may become several).
void FoldRun(std::string_view run, std::string& out)
{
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

void Delete(Fts5Tokenizer* t) { delete reinterpret_cast<TTokenizer*>(t); }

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
}  // namespace

std::string Fold(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
            ++i;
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
    std::string out;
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

}  // namespace SearchText
