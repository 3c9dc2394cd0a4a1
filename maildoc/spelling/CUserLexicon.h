#pragma once
// One lexicon file of the spelling checker: UTF-8, one entry a line. A line with a word alone is a
// word to accept; "word<TAB>replacement" is a word to offer a change for ("Consider changing:");
// blank lines and lines starting with '#' are kept as they are. The user's own dictionary is one;
// the suite's supplement, a read-only resource, is another. User-interface thread.

#include <QHash>
#include <QString>
#include <QStringList>

class CUserLexicon
{
public:
    // Reads the file; a file that does not exist yet is an empty lexicon. False when it exists but
    // cannot be read (the lexicon then stays empty and is not written over).
    bool Load(const QString& path);
    const QString& Path() const { return m_path; }
    bool IsWritable() const;

    const QStringList& Words() const { return m_words; }
    const QHash<QString, QString>& Changes() const { return m_changes; }
    bool Contains(const QString& word) const { return m_words.contains(word); }

    // Adds a word to accept (replacement empty) or to offer a change for, and saves the file
    // (folders made as needed, the file replaced whole so a failed write leaves the old one).
    // False when it cannot be saved; the entry is then known to this object only.
    bool Add(const QString& word, const QString& replacement = QString());

private:
    bool Save() const;

    QString m_path;
    bool m_readable = true;
    QStringList m_lines; // the file as last read, so a save keeps what it does not understand
    QStringList m_words;
    QHash<QString, QString> m_changes;
};
