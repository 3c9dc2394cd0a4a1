/*
 * Holds a copy of the text and walks it word by word from m_pos, stopping at the first word
 * Classify objects to. Continue stores the problem's offset, word and replacement and then emits
 * its event, so a handler can read them at once. A correction goes through Edit, which changes the
 * copy, logs the change in the newest undo unit and emits an event for the host to follow. Each
 * action leaves m_pos where the next Continue resumes.
 */
#include "maildoc/spelling/CWSpell.h"

#include "maildoc/spelling/SpellDictionaries.h"
#include "maildoc/spelling/SpellWords.h"

#include <QDir>
#include <QStringDecoder>
#include <QStringEncoder>
#include <hunspell.hxx>

namespace {
// Beyond this the dictionary's suggestion search takes seconds and finds nothing useful.
constexpr qsizetype kMaxSuggestLength = 60;
// The suite's own lexicons, named without a folder.
const QString kSuiteLexiconDir = QStringLiteral(":/maildoc/spelling/");

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Lower-cases the word and raises its first letter: "tHE" gives "The". An empty word comes back
// empty, before lower[0] is read.
QString Capitalized(const QString& word)
{
    QString lower = word.toLower();
    if (lower.isEmpty())
        return lower;
    // A first letter outside the basic plane is two units; upper-casing the pair keeps it whole.
    const qsizetype first = lower[0].isHighSurrogate() && lower.size() > 1 ? 2 : 1;
    return lower.left(first).toUpper() + lower.mid(first);
}

// Not all small, all capitals or capitalized: "tHe", "THe".
bool IsMixedCase(const QString& word)
{
    return word != word.toLower() && word != word.toUpper() && word != Capitalized(word);
}
} // namespace

CWSpell::CWSpell(const QStringList& dictionaryDirs, QObject* parent) : QObject(parent)
{
    SpellDictionaries::TDictionary d;
    // Without a dictionary m_dict stays null; Start and Continue then return kNoDictionary and
    // emit nothing.
    if (!SpellDictionaries::Find(dictionaryDirs, d))
        return;
    m_dict = std::make_unique<Hunspell>(QFile::encodeName(d.affPath).constData(),
                                        QFile::encodeName(d.dicPath).constData());
    m_dictName = d.name;
    // Upper-cased so that the comparisons with "UTF-8" in ToDict and FromDict match however the
    // dictionary spells it.
    m_dictEncoding = QByteArray::fromStdString(m_dict->get_dict_encoding()).toUpper();
}

// Defined here because unique_ptr needs the complete Hunspell type to delete it, and the header
// only declares that class.
CWSpell::~CWSpell() = default;

std::string CWSpell::ToDict(const QString& s, bool* ok) const
{
    if (ok)
        *ok = true;
    if (m_dictEncoding.isEmpty() || m_dictEncoding == "UTF-8")
        return s.toStdString();
    QStringEncoder enc(m_dictEncoding.constData());
    if (!enc.isValid())
        return s.toStdString();
    const QByteArray bytes = enc.encode(s);
    // A letter the dictionary's encoding lacks, such as a Polish one in a Latin-1 dictionary,
    // clears ok, so callers don't look up a mangled word.
    if (ok)
        *ok = !enc.hasError();
    return bytes.toStdString();
}

QString CWSpell::FromDict(const std::string& s) const
{
    if (m_dictEncoding.isEmpty() || m_dictEncoding == "UTF-8")
        return QString::fromStdString(s);
    QStringDecoder dec(m_dictEncoding.constData());
    if (!dec.isValid())
        return QString::fromStdString(s);
    return dec.decode(QByteArray::fromStdString(s));
}

// The undo units go too, because their offsets refer to the old text. Ignored and accepted words
// stay, so they hold for the next text as well.
void CWSpell::SetText(const QString& text)
{
    m_text = text;
    m_pos = 0;
    m_problemOffset = -1;
    m_problemWord.clear();
    m_undo.clear();
}

// The list is comma-separated, but a profile's folder may have a comma in its name: a piece that
// is neither an absolute path nor a bare file name goes on the path before it.
QStringList CWSpell::SplitLexiconFiles(const QString& files)
{
    QStringList names;
    for (const QString& piece : files.split(QLatin1Char(','))) {
        // "/home/a,b/user.dic,extra.lex" splits into three pieces; "b/user.dic" is relative but
        // has a slash, so it rejoins "/home/a", while "extra.lex" starts a new name.
        const bool continues = !names.isEmpty() && QDir::isAbsolutePath(names.last()) &&
                               !QDir::isAbsolutePath(piece.trimmed()) && piece.contains(QLatin1Char('/'));
        if (continues)
            names.last() += QLatin1Char(',') + piece;
        else
            names << piece.trimmed();
    }
    names.removeAll(QString());
    return names;
}

void CWSpell::SetUserLexiconFiles(const QString& files)
{
    m_lexiconFiles = files;
    m_lexicons.clear();
    for (const QString& name : SplitLexiconFiles(files)) {
        CUserLexicon lexicon;
        lexicon.Load(QDir::isAbsolutePath(name) ? name : kSuiteLexiconDir + name);
        for (const QString& word : lexicon.Words())
            Accept(word);
        // When two files offer a change for the same word, the later file wins.
        for (auto it = lexicon.Changes().cbegin(); it != lexicon.Changes().cend(); ++it)
            m_changes.insert(it.key(), it.value());
        m_lexicons.push_back(std::move(lexicon));
    }
}

bool CWSpell::Accepts(const QString& word) const
{
    bool ok = true;
    const std::string w = ToDict(word, &ok);
    return ok && m_dict && m_dict->spell(w);
}

// A word the dictionary can't take, for want of a dictionary or an encoding, goes into m_ignoreAll
// instead, which Classify consults before the dictionary.
void CWSpell::Accept(const QString& word)
{
    bool ok = true;
    const std::string w = ToDict(word, &ok);
    if (m_dict && ok)
        m_dict->add(w);
    else
        m_ignoreAll.insert(word);
}

// Returns 0 for a word that passes, otherwise the event to emit. The order matters: a doubled word
// is reported even if it is correct or ignored, and a listed change is offered even for a word the
// dictionary accepts.
int CWSpell::Classify(qsizetype offset, const QString& word, bool hasDigits, QString& replacement) const
{
    const QString before = SpellWords::Preceding(m_text, offset);
    if (!before.isEmpty() && before.compare(word, Qt::CaseInsensitive) == 0) {
        replacement.clear();
        return SE_DOUBLE_WORD;
    }
    if (auto it = m_changes.constFind(word); it != m_changes.cend()) {
        replacement = it.value();
        return SE_CONSIDER_CHANGING;
    }
    if (m_ignoreAll.contains(word) || Accepts(word))
        return 0;
    replacement = word;
    if (hasDigits)
        return SE_CONTAINS_DIGITS;
    // With a dictionary that has only "Paris", "paris" skips its own lower-case form, matches the
    // capitalized one and gives SE_CAPITALIZATION; "pARis" gets the same replacement as
    // SE_MIXED_CASE.
    for (const QString& variant : {word.toLower(), Capitalized(word), word.toUpper()}) {
        if (variant != word && Accepts(variant)) {
            replacement = variant;
            return IsMixedCase(word) ? SE_MIXED_CASE : SE_CAPITALIZATION;
        }
    }
    return SE_NOT_IN_DICTIONARY;
}

short CWSpell::Start()
{
    if (!m_dict)
        return kNoDictionary;
    m_pos = 0;
    m_undo.clear();
    return Continue();
}

short CWSpell::Continue()
{
    if (!m_dict)
        return kNoDictionary;
    SpellWords::TWord w;
    while (SpellWords::Next(m_text, m_pos, w)) {
        const QString word = m_text.mid(w.offset, w.length);
        QString replacement;
        if (const int kind = Classify(w.offset, word, w.hasDigits, replacement)) {
            // Staying at the word's start makes another Continue report the same problem unless an
            // action moves m_pos.
            m_pos = w.offset;
            m_problemOffset = w.offset;
            m_problemWord = word;
            m_replacement = replacement;
            m_suggestions.clear();
            emit Event(kind, 0);
            return kOk;
        }
        m_pos = w.offset + w.length;
    }
    m_pos = m_text.size();
    m_problemOffset = -1;
    m_problemWord.clear();
    m_replacement.clear();
    m_suggestions.clear();
    emit Event(SE_END_OF_TEXT, 0);
    return kOk;
}

// Only m_pos moves; the problem stays current until the next Continue, and no undo unit is made.
void CWSpell::Ignore()
{
    if (HasProblem())
        m_pos = m_problemOffset + m_problemWord.size();
}

void CWSpell::IgnoreAll()
{
    if (!HasProblem())
        return;
    m_ignoreAll.insert(m_problemWord);
    Ignore();
}

// The caller must have pushed an undo unit first, since the change is added to m_undo.back(). The
// replaced-text fields are set before the emit because the host reads them in its handler.
void CWSpell::Edit(qsizetype offset, qsizetype length, const QString& newText, int eventId, qint32 param)
{
    m_undo.back().edits.push_back({offset, m_text.mid(offset, length), newText});
    m_text.replace(offset, length, newText);
    m_replacedOffset = offset;
    m_replacedText = m_undo.back().edits.back().oldText;
    m_replacementText = newText;
    emit Event(eventId, param);
}

void CWSpell::Unedit(const TEdit& e)
{
    m_text.replace(e.offset, e.newText.size(), e.oldText);
    m_replacedOffset = e.offset;
    m_replacedText = e.newText;
    m_replacementText = e.oldText;
    emit Event(SE_REPLACE_TEXT, 0);
}

short CWSpell::Change()
{
    if (!HasProblem())
        return kNoProblem;
    m_undo.push_back({m_problemOffset, {}});
    Edit(m_problemOffset, m_problemWord.size(), m_replacement, SE_REPLACE_PROBLEM_WORD);
    // Resuming after the replacement means the new word itself is not checked.
    m_pos = m_problemOffset + m_replacement.size();
    return kOk;
}

short CWSpell::ChangeAll()
{
    if (!HasProblem())
        return kNoProblem;
    // Copies keep both words fixed while the host's handlers run during the edits.
    const QString word = m_problemWord;
    const QString replacement = m_replacement;
    if (const short r = Change(); r != kOk)
        return r;
    const qsizetype resume = m_pos;
    SpellWords::TWord w;
    qsizetype from = resume;
    while (SpellWords::Next(m_text, from, w)) {
        from = w.offset + w.length;
        if (w.length != word.size() || QStringView(m_text).mid(w.offset, w.length) != word)
            continue;
        Edit(w.offset, w.length, replacement, SE_REPLACE_TEXT);
        // Skipping the inserted text keeps a replacement containing the word, such as "cat" to
        // "cat flap", from being matched again without end.
        from = w.offset + replacement.size();
    }
    // All these edits lie after resume, so that offset still holds, and the words between the
    // occurrences still get checked.
    m_pos = resume;
    return kOk;
}

// The deletion and the blank clean-up share one undo unit, so one Undo restores both. The returned
// position is that of the deletion, even if CloseBlankGap moves m_pos back.
qint32 CWSpell::DeleteWord()
{
    if (!HasProblem())
        return -1;
    const qsizetype at = m_problemOffset;
    m_undo.push_back({at, {}});
    Edit(at, m_problemWord.size(), QString(), SE_DELETE_WORD, qint32(at));
    m_pos = at;
    CloseBlankGap(at);
    return qint32(at);
}

// A deleted word leaves its blanks behind: "the  cat", "the ." or a line starting with a blank.
// One run of blanks is taken out so the sentence reads as if the word had never been typed.
void CWSpell::CloseBlankGap(qsizetype pos)
{
    qsizetype before = pos;
    while (before > 0 && IsBlank(m_text[before - 1]))
        --before;
    qsizetype after = pos;
    while (after < m_text.size() && IsBlank(m_text[after]))
        ++after;
    const bool lineStart = before == 0 || m_text[before - 1] == QLatin1Char('\n');
    const bool wordFollows = after < m_text.size() && m_text[after] != QLatin1Char('\n') && after == pos &&
                             !m_text[after].isPunct();
    // Deleting the second word of "the the cat" leaves two blanks around offset 4; the one at 3
    // goes, giving "the cat", and m_pos steps back to 3. At a line start the blanks after the
    // position go instead.
    if (before < pos && !lineStart && !wordFollows) {
        Edit(before, pos - before, QString(), SE_REPLACE_TEXT);
        m_pos = before;
    } else if (after > pos && (lineStart || before < pos)) {
        Edit(pos, after - pos, QString(), SE_REPLACE_TEXT);
    }
}

void CWSpell::Undo()
{
    if (m_undo.empty())
        return;
    const TUndoUnit unit = std::move(m_undo.back());
    m_undo.pop_back();
    // Newest first, because each offset counts in the text the earlier edits left. Changing "teh"
    // to "then" throughout "teh cat teh" puts the second edit at 9, not 8, which is right only
    // while the first is still in place.
    for (auto it = unit.edits.rbegin(); it != unit.edits.rend(); ++it)
        Unedit(*it);
    m_pos = unit.problemOffset;
    // No problem is current until Continue finds it again from m_pos; a correction before that
    // returns kNoProblem.
    m_problemOffset = -1;
}

// Continue empties the list at each stop, so this has to be called anew for each problem. A word
// too long or not encodable leaves it empty.
void CWSpell::Suggest()
{
    m_suggestions.clear();
    if (!m_dict || m_problemWord.isEmpty() || m_problemWord.size() > kMaxSuggestLength)
        return;
    bool ok = true;
    const std::string w = ToDict(m_problemWord, &ok);
    if (!ok)
        return;
    for (const std::string& s : m_dict->suggest(w))
        m_suggestions << FromDict(s);
}

QString CWSpell::GetSuggestion(short index) const
{
    return index >= 0 && index < m_suggestions.size() ? m_suggestions.at(index) : QString();
}

short CWSpell::AddToLexicon(const QString& file, const QString& word, short action, const QString& otherWord)
{
    if (word.isEmpty() || (action != kActionIgnore && action != kActionChange) ||
        (action == kActionChange && otherWord.isEmpty()))
        return kBadArgument;
    if (action == kActionIgnore)
        Accept(word);
    else
        m_changes.insert(word, otherWord);
    // The word now reads as correct; the check must not stop on this occurrence again.
    if (HasProblem() && word == m_problemWord)
        Ignore();
    // Built the same way as in SetUserLexiconFiles, so the paths compare equal. A file not loaded
    // there is not created, and the result is kCannotSave.
    const QString path = QDir::isAbsolutePath(file) ? file : kSuiteLexiconDir + file;
    for (CUserLexicon& lexicon : m_lexicons) {
        if (lexicon.Path() == path)
            return lexicon.Add(word, action == kActionChange ? otherWord : QString()) ? kOk : kCannotSave;
    }
    return kCannotSave;
}
