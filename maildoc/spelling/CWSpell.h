#pragma once
// The spelling checker the spelling dialog drives: it holds its own copy of the text, finds the
// problems one at a time and reports each as an event, and asks its host to make every correction
// it makes in its copy in the host's text as well (events 8, 9 and 10), so both stay the same.
// The words come from an installed dictionary, the user's lexicon files and what the user ignores
// during one check. Events are delivered synchronously, from inside the method that causes them.
// User-interface thread.

#include "maildoc/spelling/CUserLexicon.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class Hunspell;

class CWSpell : public QObject
{
    Q_OBJECT
public:
    enum ESpellEvent : int
    {
        SE_NOT_IN_DICTIONARY = 1,
        SE_CONTAINS_DIGITS = 2,
        SE_MIXED_CASE = 3,
        SE_DOUBLE_WORD = 4,
        SE_CAPITALIZATION = 5,
        SE_CONSIDER_CHANGING = 6,
        SE_END_OF_TEXT = 7,
        SE_REPLACE_TEXT = 8,
        SE_REPLACE_PROBLEM_WORD = 9,
        SE_DELETE_WORD = 10, // parameter: the position
    };
    // Results of the methods that return one.
    static constexpr short kOk = 0;
    static constexpr short kNoDictionary = -1;
    static constexpr short kNoProblem = -2;  // a correction asked for with no problem shown
    static constexpr short kCannotSave = -3; // the word is accepted, but its lexicon file was not written
    static constexpr short kBadArgument = -4;
    // AddToLexicon actions: accept the word; offer the other word in its place.
    static constexpr short kActionIgnore = 105; // 'i'
    static constexpr short kActionChange = 99;  // 'c'

    // Loads the first dictionary SpellDictionaries finds in dictionaryDirs (about 0.2 s).
    explicit CWSpell(const QStringList& dictionaryDirs, QObject* parent = nullptr);
    ~CWSpell() override;

    bool HasDictionary() const { return m_dict != nullptr; }
    const QString& GetDictionaryName() const { return m_dictName; }

    void SetText(const QString& text);
    const QString& GetText() const { return m_text; }
    // Comma-separated lexicon files, set once before the check. An absolute path is a file of the
    // user's (the first is where AddToLexicon writes); a bare name is one of the suite's own.
    void SetUserLexiconFiles(const QString& files);
    const QString& GetUserLexiconFiles() const { return m_lexiconFiles; }

    short GetSuggestionCount() const { return short(m_suggestions.size()); }
    QString GetSuggestion(short index) const;
    const QString& GetProblemWord() const { return m_problemWord; }
    const QString& GetReplacementWord() const { return m_replacement; }
    void SetReplacementWord(const QString& word) { m_replacement = word; }
    qint32 GetProblemOffset() const { return qint32(m_problemOffset); }
    bool GetCanUndo() const { return !m_undo.empty(); }
    const QString& GetReplacedText() const { return m_replacedText; }
    qint32 GetReplacedOffset() const { return qint32(m_replacedOffset); }
    const QString& GetReplacementText() const { return m_replacementText; }

    // Checks the text from its start: the first problem or the end of the text is reported before
    // it returns. kNoDictionary (and no event) without a dictionary.
    short Start();
    // Goes on from where the last action left the check; the current problem again when nothing
    // was done about it.
    short Continue();
    void Ignore();
    void IgnoreAll();
    // The current problem word becomes the replacement word (event 9).
    short Change();
    // This occurrence and every later one of the word in the text (events 9, then 8 for each).
    short ChangeAll();
    // Deletes the problem word (event 10) and the blanks it leaves doubled (event 8); the position.
    qint32 DeleteWord();
    // Takes back the last correction (event 8 for each of its changes); the check goes on from its
    // problem.
    void Undo();
    void Suggest();
    // Adds the word to the named lexicon file (one of the user lexicon files) and accepts it from
    // now on, even when the file cannot be written (then kCannotSave).
    short AddToLexicon(const QString& file, const QString& word, short action, const QString& otherWord);

signals:
    void Event(int eventId, qint32 param);

private:
    struct TEdit
    {
        qsizetype offset;
        QString oldText;
        QString newText;
    };
    struct TUndoUnit
    {
        qsizetype problemOffset;
        std::vector<TEdit> edits;
    };

    static QStringList SplitLexiconFiles(const QString& files);
    int Classify(qsizetype offset, const QString& word, bool hasDigits, QString& replacement) const;
    bool Accepts(const QString& word) const;
    void Accept(const QString& word);
    bool HasProblem() const { return m_problemOffset >= 0; }
    // Changes the copy, records the change in the newest undo unit and asks the host to follow.
    void Edit(qsizetype offset, qsizetype length, const QString& newText, int eventId, qint32 param = 0);
    void Unedit(const TEdit& e);
    void CloseBlankGap(qsizetype pos);
    std::string ToDict(const QString& s, bool* ok = nullptr) const;
    QString FromDict(const std::string& s) const;

    std::unique_ptr<Hunspell> m_dict;
    QString m_dictName;
    QByteArray m_dictEncoding;
    QString m_lexiconFiles;
    std::vector<CUserLexicon> m_lexicons;
    QHash<QString, QString> m_changes;
    QSet<QString> m_ignoreAll;

    QString m_text;
    qsizetype m_pos = 0;
    qsizetype m_problemOffset = -1;
    QString m_problemWord;
    QString m_replacement;
    QStringList m_suggestions;
    QString m_replacedText;
    qsizetype m_replacedOffset = 0;
    QString m_replacementText;
    std::vector<TUndoUnit> m_undo;
};
