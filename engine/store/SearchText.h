#pragma once
// The text form Find compares and the search index stores: full Unicode case folding (so "STRASSE"
// finds "Straße" and "Ö" finds "hallö", at any length), and the split of folded text into words
// the index keeps. Words are maximal runs of ASCII letters and digits and of any non-ASCII
// characters, decided on the folded text, so a document and a query are split alike.
//
// Threads: any; no state.

#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>

namespace SearchText {

// Full case folding of UTF-8 text; invalid sequences become U+FFFD first.
std::string Fold(std::string_view utf8);
inline bool IsWordByte(unsigned char c)
{
    return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// What a folded query says about the words of any text that contains it.
struct TQuery
{
    enum class EMatch
    {
        Exact,    // a word of the text equals it
        Prefix,   // a word begins with it
        Suffix,   // a word ends with it
        Contains, // a word contains it
    };
    struct TWord
    {
        std::string text;
        EMatch match;
    };
    std::vector<TWord> words; // empty: the query has no word characters at all
    // A text holds a word matching the only word of the query exactly when it contains the
    // query (one word, no separators around it): the index answers alone, nothing is read.
    bool indexAnswers = false;
};
TQuery ParseQuery(std::string_view folded);
// The distinct words of folded text, one blank between each: all the index keeps of a document
// (it holds no positions), at a fraction of the tokens to insert.
std::string DistinctWords(std::string_view folded);
bool TermMatches(std::string_view term, const TQuery::TWord& word);

// Registers the tokenizer "mbword" (the split above, on text already folded) on a connection.
// Returns an SQLite result code.
int RegisterTokenizer(sqlite3* db);

} // namespace SearchText
