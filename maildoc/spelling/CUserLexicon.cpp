#include "spelling/CUserLexicon.h"

#include "suite/SuitePaths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool CUserLexicon::Load(const QString& path)
{
    m_path = path;
    m_lines.clear();
    m_words.clear();
    m_changes.clear();
    m_readable = true;
    QFile f(path);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        m_readable = false;
        return false;
    }
    const QString all = QString::fromUtf8(f.readAll());
    m_lines = all.split(QLatin1Char('\n'));
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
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
        m_lines << word;
    } else {
        m_changes.insert(word, replacement);
        m_lines << word + QLatin1Char('\t') + replacement;
    }
    return IsWritable() && Save();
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
