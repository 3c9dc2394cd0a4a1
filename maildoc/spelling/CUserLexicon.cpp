#include "maildoc/spelling/CUserLexicon.h"

#include "config/SuitePaths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
// The file's lines; a file that does not exist has none. False when it exists but cannot be read.
bool ReadLines(const QString& path, QStringList& lines)
{
    lines.clear();
    QFile f(path);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return true;
}
} // namespace

bool CUserLexicon::Load(const QString& path)
{
    m_path = path;
    m_words.clear();
    m_changes.clear();
    m_readable = ReadLines(path, m_lines);
    if (!m_readable)
        return false;
    for (QString line : m_lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0) {
            m_words << line.trimmed();
        } else {
            const QString word = line.left(tab).trimmed();
            const QString replacement = line.mid(tab + 1).trimmed();
            if (!word.isEmpty() && !replacement.isEmpty())
                m_changes.insert(word, replacement);
        }
    }
    return true;
}

bool CUserLexicon::IsWritable() const
{
    return m_readable && !m_path.isEmpty() && !m_path.startsWith(QLatin1Char(':'));
}

bool CUserLexicon::Add(const QString& word, const QString& replacement)
{
    if (replacement.isEmpty()) {
        if (!m_words.contains(word))
            m_words << word;
    } else {
        m_changes.insert(word, replacement);
    }
    // Another instance of the suite may have added words since this file was read: the save
    // starts from what the file holds now, so none of them is lost.
    if (!IsWritable() || !ReadLines(m_path, m_lines))
        return false;
    m_lines << (replacement.isEmpty() ? word : word + QLatin1Char('\t') + replacement);
    return Save();
}

bool CUserLexicon::Save() const
{
    const QString dir = QFileInfo(m_path).absolutePath();
    if (!SuitePaths::MakeDirs(dir.toStdString()))
        return false;
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const QString& line : m_lines)
        f.write(line.toUtf8() + '\n');
    return f.commit();
}
