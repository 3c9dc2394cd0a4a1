#include "suite/CRegistry.h"

#include "config/KeyValueFile.h"
#include "config/SuitePaths.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStringList>
#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

namespace {

using SuiteConfigDetail::CKeyValueFile;
using SuiteConfigDetail::TEntry;

struct TValue
{
    QString name;
    bool isNumber = false;
    QString text;
    std::uint32_t number = 0;
};

struct TKey
{
    QString path; // full, from the root's name on
    std::vector<TValue> values;
};

const char* rootName(CRegistry::ERoot root)
{
    switch (root) {
    case CRegistry::keyClassesRoot:
        return "HKEY_CLASSES_ROOT";
    case CRegistry::keyCurrentUser:
        return "HKEY_CURRENT_USER";
    case CRegistry::keyLocalMachine:
        return "HKEY_LOCAL_MACHINE";
    case CRegistry::keyUsers:
        return "HKEY_USERS";
    }
    return "HKEY_LOCAL_MACHINE";
}

bool samePath(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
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

// The file: one section per key (its full path), one entry per value. A name is quoted ("Name", @
// for the key's default value); a string value is quoted, a number is dword:XXXXXXXX. A format
// entry before the first key tells this layout from the older one (below); a key without values
// holds one entry of its own, as a header alone does not survive. The older reader reads this
// layout too (it skips those two kinds of line), except a name or string with a quote in it.
constexpr const char* kFormatKey = "format";
constexpr const char* kFormat = "2";
constexpr const char* kEmptyKey = ".";

// Files without the format entry were written before the registration used CKeyValueFile: key
// paths unescaped, and \" for a quote inside quotes. Read through CKeyValueFile's unescaping,
// only these differ: "\n", "\r" and "\t" in a path became control characters (never part of a
// path name), and an inner quote is left as \".
QString legacyPath(QString path)
{
    path.replace('\n', QLatin1String("\\n"))
        .replace('\r', QLatin1String("\\r"))
        .replace('\t', QLatin1String("\\t"));
    return path;
}

// The text between the quotes of "...", or nullopt.
std::optional<QString> unquote(const QString& s, bool legacy)
{
    if (s.size() < 2 || !s.startsWith('"') || !s.endsWith('"'))
        return std::nullopt;
    QString inner = s.mid(1, s.size() - 2);
    if (legacy)
        inner.replace(QLatin1String("\\\""), QLatin1String("\""));
    return inner;
}

QString quote(const QString& s)
{
    return '"' + s + '"';
}

class CStore
{
public:
    enum class ELoad
    {
        Loaded,
        Missing,
        Unreadable
    };

    ELoad Load(const QString& file)
    {
        m_keys.clear();
        CKeyValueFile f;
        switch (f.Load(QFile::encodeName(file).toStdString())) {
        case CKeyValueFile::ELoad::Missing:
            return ELoad::Missing;
        case CKeyValueFile::ELoad::Unreadable:
            return ELoad::Unreadable;
        case CKeyValueFile::ELoad::Loaded:
            break;
        }
        const bool legacy = f.Find("", kFormatKey) == nullptr;
        // Entries that do not parse are skipped: a damaged line costs that line only.
        for (const TEntry& e : f.Entries()) {
            if (e.section.empty())
                continue;
            const QString section = QString::fromStdString(e.section);
            const auto path = normalise(legacy ? legacyPath(section) : section);
            if (!path || path->isEmpty())
                continue;
            TKey& key = Ensure(*path);
            if (e.key == kEmptyKey)
                continue;
            TValue v;
            const QString name = QString::fromStdString(e.key);
            if (name != QLatin1String("@")) {
                const auto unquoted = unquote(name, legacy);
                if (!unquoted)
                    continue;
                v.name = *unquoted;
            }
            const QString value = QString::fromStdString(e.value);
            if (value.startsWith(QLatin1String("dword:"))) {
                bool ok = false;
                v.number = value.mid(6).toUInt(&ok, 16);
                if (!ok)
                    continue;
                v.isNumber = true;
            } else if (const auto text = unquote(value, legacy)) {
                v.text = *text;
            } else {
                continue;
            }
            SetValue(key, v);
        }
        return ELoad::Loaded;
    }

    bool Save(const QString& file) const
    {
        CKeyValueFile f;
        f.Set("", kFormatKey, kFormat);
        for (const TKey& k : m_keys) {
            const std::string section = k.path.toStdString();
            if (k.values.empty())
                f.Entries().push_back({section, kEmptyKey, ""});
            for (const TValue& v : k.values) {
                const QString name = v.name.isEmpty() ? QStringLiteral("@") : quote(v.name);
                const QString value =
                    v.isNumber ? QStringLiteral("dword:%1").arg(v.number, 8, 16, QChar('0')) : quote(v.text);
                f.Entries().push_back({section, name.toStdString(), value.toStdString()});
            }
        }
        return f.Save(QFile::encodeName(file).toStdString());
    }

    TKey* Find(const QString& path)
    {
        auto it =
            std::find_if(m_keys.begin(), m_keys.end(), [&](const TKey& k) { return samePath(k.path, path); });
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
        m_keys.erase(
            std::remove_if(m_keys.begin(), m_keys.end(),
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
    std::deque<TKey> m_keys; // a deque: pointers to keys survive adding more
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

} // namespace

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
} // namespace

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
    std::erase_if(key->values,
                  [&](const TValue& v) { return v.name.compare(name, Qt::CaseInsensitive) == 0; });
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
