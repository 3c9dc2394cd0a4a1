#include "suite/CRegistry.h"

#include "suite/SuitePaths.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <deque>
#include <vector>

namespace {

struct TValue
{
    QString name;
    bool isNumber = false;
    QString text;
    std::uint32_t number = 0;
};

struct TKey
{
    QString path;  // full, from the root's name on
    std::vector<TValue> values;
};

const char* rootName(CRegistry::ERoot root)
{
    switch (root) {
    case CRegistry::keyClassesRoot: return "HKEY_CLASSES_ROOT";
    case CRegistry::keyCurrentUser: return "HKEY_CURRENT_USER";
    case CRegistry::keyLocalMachine: return "HKEY_LOCAL_MACHINE";
    case CRegistry::keyUsers: return "HKEY_USERS";
    }
    return "HKEY_LOCAL_MACHINE";
}

bool samePath(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
bool isBelow(const QString& path, const QString& key)
{
    return path.size() > key.size() && path[key.size()] == '\\' &&
           QStringView(path).left(key.size()).compare(key, Qt::CaseInsensitive) == 0;
}

// Empty components (doubled, leading or trailing backslashes) are dropped; a component with a
// control character cannot be stored and makes the path unusable (nullopt).
std::optional<QString> normalise(const QString& path)
{
    QStringList parts;
    for (const QString& p : path.split('\\', Qt::SkipEmptyParts)) {
        for (QChar c : p)
            if (c.category() == QChar::Other_Control)
                return std::nullopt;
        parts << p;
    }
    return parts.join('\\');
}

QString escape(const QString& s)
{
    QString out;
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar('0'));
            else
                out += c;
        }
    }
    return out;
}

// Reads a quoted string starting at s[i] == '"'; i ends after the closing quote.
std::optional<QString> readQuoted(const QString& s, qsizetype& i)
{
    if (i >= s.size() || s[i] != '"')
        return std::nullopt;
    QString out;
    for (++i; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == '"') {
            ++i;
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= s.size())
            return std::nullopt;
        switch (s[i].unicode()) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            bool ok = false;
            const uint code = s.mid(i + 1, 2).toUInt(&ok, 16);
            if (!ok)
                return std::nullopt;
            out += QChar(code);
            i += 2;
            break;
        }
        default: out += s[i];
        }
    }
    return std::nullopt;
}

class CStore
{
public:
    enum class ELoad { Loaded, Missing, Unreadable };

    ELoad Load(const QString& file)
    {
        m_keys.clear();
        QFile f(file);
        if (!f.exists())
            return ELoad::Missing;
        if (!f.open(QIODevice::ReadOnly))
            return ELoad::Unreadable;
        TKey* current = nullptr;
        // Lines that do not parse are skipped: a damaged line costs that line only.
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.isEmpty() || line.startsWith(';'))
                continue;
            if (line.startsWith('[') && line.endsWith(']')) {
                const auto path = normalise(line.mid(1, line.size() - 2));
                current = path && !path->isEmpty() ? &Ensure(*path) : nullptr;
                continue;
            }
            if (!current)
                continue;
            TValue v;
            qsizetype i = 0;
            if (line.startsWith('@')) {
                i = 1;
            } else if (auto name = readQuoted(line, i)) {
                v.name = *name;
            } else {
                continue;
            }
            if (i >= line.size() || line[i] != '=')
                continue;
            ++i;
            if (line.mid(i).startsWith(QLatin1String("dword:"))) {
                bool ok = false;
                v.number = line.mid(i + 6).toUInt(&ok, 16);
                if (!ok)
                    continue;
                v.isNumber = true;
            } else if (auto text = readQuoted(line, i)) {
                v.text = *text;
            } else {
                continue;
            }
            SetValue(*current, v);
        }
        return ELoad::Loaded;
    }

    bool Save(const QString& file) const
    {
        QString text = QStringLiteral("; Registration of the suite's components and protocols.\n");
        for (const TKey& k : m_keys) {
            text += '\n' + ('[' + k.path + "]\n");
            for (const TValue& v : k.values) {
                text += v.name.isEmpty() ? QStringLiteral("@") : '"' + escape(v.name) + '"';
                text += v.isNumber ? QStringLiteral("=dword:%1\n").arg(v.number, 8, 16, QChar('0'))
                                   : "=\"" + escape(v.text) + "\"\n";
            }
        }
        QSaveFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        const QByteArray bytes = text.toUtf8();
        if (f.write(bytes) != bytes.size())
            return false;
        return f.commit();
    }

    TKey* Find(const QString& path)
    {
        auto it = std::find_if(m_keys.begin(), m_keys.end(), [&](const TKey& k) { return samePath(k.path, path); });
        return it == m_keys.end() ? nullptr : &*it;
    }

    // The key and every key above it.
    TKey& Ensure(const QString& path)
    {
        const QStringList parts = path.split('\\');
        TKey* key = nullptr;
        for (int n = 1; n <= parts.size(); ++n) {
            const QString p = QStringList(parts.mid(0, n)).join('\\');
            key = Find(p);
            if (!key) {
                m_keys.push_back({p, {}});
                key = &m_keys.back();
            }
        }
        return *key;
    }

    // False when the key does not exist.
    bool Remove(const QString& path)
    {
        if (!Find(path))
            return false;
        m_keys.erase(std::remove_if(m_keys.begin(), m_keys.end(),
                                    [&](const TKey& k) { return samePath(k.path, path) || isBelow(k.path, path); }),
                     m_keys.end());
        return true;
    }

    static void SetValue(TKey& key, const TValue& v)
    {
        for (TValue& old : key.values)
            if (old.name.compare(v.name, Qt::CaseInsensitive) == 0) {
                const QString name = old.name;
                old = v;
                old.name = name;
                return;
            }
        key.values.push_back(v);
    }

    static const TValue* FindValue(const TKey& key, const QString& name)
    {
        for (const TValue& v : key.values)
            if (v.name.compare(name, Qt::CaseInsensitive) == 0)
                return &v;
        return nullptr;
    }

private:
    std::deque<TKey> m_keys;  // a deque: pointers to keys survive adding more
};

// Holds the lock file for one read-modify-write of the storage.
class CLocked
{
public:
    CLocked() : m_lock(CRegistry::StoragePath() + QStringLiteral(".lock"))
    {
        m_lock.setStaleLockTime(10000);
        m_ok = !CRegistry::StoragePath().isEmpty() &&
               SuitePaths::MakeDirs(QFileInfo(CRegistry::StoragePath()).absolutePath().toStdString()) &&
               m_lock.tryLock(5000);
        if (m_ok)
            m_ok = m_store.Load(CRegistry::StoragePath()) != CStore::ELoad::Unreadable;
    }
    bool ok() const { return m_ok; }
    CStore& store() { return m_store; }
    bool save() { return m_store.Save(CRegistry::StoragePath()); }

private:
    QLockFile m_lock;
    CStore m_store;
    bool m_ok = false;
};

}  // namespace

QString CRegistry::StoragePath()
{
    const std::string home = SuitePaths::ConfigHome();
    return home.empty() ? QString() : QString::fromStdString(home) + QStringLiteral("/registry.ini");
}

QString CRegistry::FullPath(const QString& path) const
{
    const QString root = QLatin1String(rootName(m_root));
    return path.isEmpty() ? root : root + '\\' + path;
}

bool CRegistry::Connect(ERoot root)
{
    Close();
    m_connected = false;
    const QString path = StoragePath();
    if (path.isEmpty())
        return false;
    QFile f(path);
    if (f.exists() && !f.open(QIODevice::ReadOnly))
        return false;
    m_root = root;
    m_connected = true;
    return true;
}

bool CRegistry::OpenKey(const QString& path, std::uint32_t mask)
{
    if (!m_connected)
        return false;
    const auto norm = normalise(path);
    if (!norm)
        return false;
    if (!norm->isEmpty()) {
        CStore store;
        if (store.Load(StoragePath()) != CStore::ELoad::Loaded || !store.Find(FullPath(*norm)))
            return false;
    }
    m_key = *norm;
    m_keyOpen = true;
    m_mask = mask;
    return true;
}

bool CRegistry::CreateKey(const QString& path, std::uint32_t mask)
{
    if (!m_connected)
        return false;
    const auto norm = normalise(path);
    if (!norm)
        return false;
    if (!norm->isEmpty()) {
        CLocked locked;
        if (!locked.ok())
            return false;
        if (!locked.store().Find(FullPath(*norm))) {
            locked.store().Ensure(FullPath(*norm));
            if (!locked.save())
                return false;
        }
    }
    m_key = *norm;
    m_keyOpen = true;
    m_mask = mask;
    return true;
}

void CRegistry::Close()
{
    m_keyOpen = false;
    m_key.clear();
    m_mask = 0;
}

namespace {
bool setValue(const QString& fullPath, const TValue& v)
{
    CLocked locked;
    if (!locked.ok())
        return false;
    // The key may have been deleted by someone else since it was opened.
    TKey* key = locked.store().Find(fullPath);
    if (!key)
        return false;
    CStore::SetValue(*key, v);
    return locked.save();
}
}  // namespace

bool CRegistry::SetValue(const QString& name, const QString& value)
{
    if (!m_connected || !m_keyOpen || !(m_mask & kSetValue))
        return false;
    TValue v;
    v.name = name;
    v.text = value;
    return setValue(FullPath(m_key), v);
}

bool CRegistry::SetValue(const QString& name, std::uint32_t value)
{
    if (!m_connected || !m_keyOpen || !(m_mask & kSetValue))
        return false;
    TValue v;
    v.name = name;
    v.isNumber = true;
    v.number = value;
    return setValue(FullPath(m_key), v);
}

bool CRegistry::QueryValue(const QString& name, QString& value) const
{
    if (!m_connected || !m_keyOpen || !(m_mask & kQueryValue))
        return false;
    CStore store;
    if (store.Load(StoragePath()) != CStore::ELoad::Loaded)
        return false;
    const TKey* key = store.Find(FullPath(m_key));
    const TValue* v = key ? CStore::FindValue(*key, name) : nullptr;
    if (!v || v->isNumber)
        return false;
    value = v->text;
    return true;
}

bool CRegistry::QueryValue(const QString& name, std::uint32_t& value) const
{
    if (!m_connected || !m_keyOpen || !(m_mask & kQueryValue))
        return false;
    CStore store;
    if (store.Load(StoragePath()) != CStore::ELoad::Loaded)
        return false;
    const TKey* key = store.Find(FullPath(m_key));
    const TValue* v = key ? CStore::FindValue(*key, name) : nullptr;
    if (!v || !v->isNumber)
        return false;
    value = v->number;
    return true;
}

bool CRegistry::DeleteValue(const QString& name)
{
    if (!m_connected || !m_keyOpen || !(m_mask & kSetValue))
        return false;
    CLocked locked;
    if (!locked.ok())
        return false;
    TKey* key = locked.store().Find(FullPath(m_key));
    if (!key)
        return false;
    const auto before = key->values.size();
    std::erase_if(key->values, [&](const TValue& v) { return v.name.compare(name, Qt::CaseInsensitive) == 0; });
    return key->values.size() != before && locked.save();
}

bool CRegistry::DeleteKey(const QString& subKey)
{
    if (!m_connected)
        return false;
    // Without an open key the root itself is the parent, with every right.
    if (m_keyOpen && !(m_mask & kCreateSubKey))
        return false;
    const auto norm = normalise(subKey);
    if (!norm || norm->isEmpty())
        return false;
    const QString parent = m_keyOpen ? m_key : QString();
    const QString full = FullPath(parent.isEmpty() ? *norm : parent + '\\' + *norm);
    CLocked locked;
    if (!locked.ok() || !locked.store().Remove(full))
        return false;
    return locked.save();
}
