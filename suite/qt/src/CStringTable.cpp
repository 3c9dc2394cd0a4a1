/*
 * Looks up texts by number in a process-wide list of tables, each read from a tab-separated UTF-8
 * file. AddTable parses a file and then adds it to the list or replaces the table of the same
 * path. Load and Has search in list order, so the earliest table that defines an id wins. The list
 * is guarded by one mutex; DefinedTwice reads files on its own and leaves the list alone.
 */
#include "suite/CStringTable.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QVector>
#include <algorithm>

namespace {
struct Table
{
    QString path;
    QHash<std::uint32_t, QString> texts;
};

QMutex g_mutex;
// Built on the first call, so code running during static initialisation finds it ready. Callers
// hold g_mutex while they use the reference.
QVector<Table>& tables()
{
    static QVector<Table> t;
    return t;
}

// The caller must already hold g_mutex; it is not recursive, so locking it again here would
// deadlock.
void removeUnlocked(const QString& path)
{
    auto& ts = tables();
    ts.erase(std::remove_if(ts.begin(), ts.end(), [&](const Table& t) { return t.path == path; }), ts.end());
}

QString unescape(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const QChar c = s[++i];
            out += c == 'n' ? QChar('\n') : c == 't' ? QChar('\t') : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Reads one table file; every id a second line defines again goes to repeated (the first text stays).
bool readTable(const QString& path, Table& t, QList<std::uint32_t>* repeated)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    t.path = path;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (QByteArray raw : lines) {
        // A table saved with CR LF line ends must not carry the CR into its texts.
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.isEmpty() || raw.startsWith('#'))
            continue;
        // The first tab splits id from text, so later tabs stay in the text. A line without a tab,
        // or with nothing before it, is skipped.
        const qsizetype tab = raw.indexOf('\t');
        if (tab <= 0)
            continue;
        bool ok = false;
        const std::uint32_t id = raw.left(tab).trimmed().toUInt(&ok);
        if (!ok)
            continue;
        if (t.texts.contains(id)) {
            if (repeated)
                repeated->append(id);
            continue;
        }
        t.texts.insert(id, unescape(QString::fromUtf8(raw.mid(tab + 1))));
    }
    return true;
}
} // namespace

bool CStringTable::AddTable(const QString& path)
{
    Table t;
    // Parsing before taking the lock keeps lookups from waiting on the file, and a failed reload
    // leaves the old table in place.
    if (!readTable(path, t, nullptr))
        return false;
    QMutexLocker lock(&g_mutex);
    // Reloading a table keeps its place in the search order.
    for (Table& old : tables())
        if (old.path == path) {
            old = std::move(t);
            return true;
        }
    tables().push_back(std::move(t));
    return true;
}

void CStringTable::RemoveTable(const QString& path)
{
    QMutexLocker lock(&g_mutex);
    removeUnlocked(path);
}

QString CStringTable::Load(std::uint32_t id)
{
    QMutexLocker lock(&g_mutex);
    for (const Table& t : tables()) {
        auto it = t.texts.find(id);
        if (it != t.texts.end())
            return *it;
    }
    // An empty result can also be a defined but empty text; Has tells the two apart.
    return QString();
}

QList<std::uint32_t> CStringTable::DefinedTwice(const QStringList& paths)
{
    // Gathers ids repeated within one file, through readTable, and ids found in several files,
    // through seen. A path listed twice counts as two files.
    QList<std::uint32_t> twice;
    QHash<std::uint32_t, int> seen;
    for (const QString& path : paths) {
        Table t;
        if (!readTable(path, t, &twice))
            continue;
        // The old count is 1 only at the second file holding the id, so an id in three files is
        // added once here.
        for (auto it = t.texts.cbegin(); it != t.texts.cend(); ++it)
            if (seen[it.key()]++ == 1)
                twice.append(it.key());
    }
    // An id can come from both sources, and unique drops only neighbours, hence the sort: 7, 3, 7
    // becomes 3, 7.
    std::sort(twice.begin(), twice.end());
    twice.erase(std::unique(twice.begin(), twice.end()), twice.end());
    return twice;
}

bool CStringTable::Has(std::uint32_t id)
{
    QMutexLocker lock(&g_mutex);
    for (const Table& t : tables())
        if (t.texts.contains(id))
            return true;
    return false;
}
