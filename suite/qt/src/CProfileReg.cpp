/*
 * Reads and writes the string and integer settings of one profile, kept in a settings.ini file in
 * the directory SuitePaths gives for that profile. Each read or write checks the section and key
 * names, then opens its own QSettings on the path. Integers are stored as decimal text through the
 * string writer. A default profile name, shared by the whole process, is kept apart from this
 * under a mutex.
 */
#include "suite/CProfileReg.h"

#include "config/SuitePaths.h"

#include <QFileInfo>
#include <QMutex>
#include <QSettings>

namespace {
QMutex g_defaultMutex;
QString g_defaultProfile;

// A section or key must stay one INI level: QSettings would read '/' and '\' as group separators.
bool usableName(const QString& s)
{
    return !s.isEmpty() && !s.contains('/') && !s.contains('\\');
}

QString settingKey(const QString& section, const QString& key)
{
    return section + '/' + key;
}
} // namespace

CProfileReg::CProfileReg(const QString& profile) : m_profile(profile)
{
    // An empty directory must not be extended, or the path would become "/settings.ini" in the
    // file system root.
    const std::string dir = SuitePaths::ProfileConfigDir(profile.toStdString());
    if (!dir.empty())
        m_path = QString::fromStdString(dir) + QStringLiteral("/settings.ini");
}

int CProfileReg::GetProfileInt(const QString& section, const QString& key, int def) const
{
    if (!IsValid() || !usableName(section) || !usableName(key))
        return def;
    QSettings s(m_path, QSettings::IniFormat);
    bool ok = false;
    // Going through text allows blanks around the number: " 42 " gives 42. A missing key, "12x" or
    // a number too large for int leaves ok false, and def is returned.
    const int v = s.value(settingKey(section, key)).toString().trimmed().toInt(&ok);
    return ok ? v : def;
}

bool CProfileReg::WriteProfileInt(const QString& section, const QString& key, int value)
{
    return WriteProfileString(section, key, QString::number(value));
}

QString CProfileReg::GetProfileString(const QString& section, const QString& key, const QString& def) const
{
    if (!IsValid() || !usableName(section) || !usableName(key))
        return def;
    QSettings s(m_path, QSettings::IniFormat);
    // An invalid QVariant means the key is absent, so a key stored with an empty text returns that
    // text and not def.
    const QVariant v = s.value(settingKey(section, key));
    return v.isValid() ? v.toString() : def;
}

bool CProfileReg::WriteProfileString(const QString& section, const QString& key, const QString& value)
{
    if (!IsValid() || !usableName(section) || !usableName(key))
        return false;
    if (!SuitePaths::MakeDirs(QFileInfo(m_path).absolutePath().toStdString()))
        return false;
    QSettings s(m_path, QSettings::IniFormat);
    s.setValue(settingKey(section, key), value);
    // Forces the write now, so that status() covers it; otherwise the change could reach the disk
    // only after the result was decided.
    s.sync();
    return s.status() == QSettings::NoError;
}

bool CProfileReg::DeleteProfileKey(const QString& section, const QString& key)
{
    if (!IsValid() || !usableName(section) || !usableName(key))
        return false;
    QSettings s(m_path, QSettings::IniFormat);
    // QSettings does not treat removing an absent key as an error, so true does not mean that the
    // key existed.
    s.remove(settingKey(section, key));
    s.sync();
    return s.status() == QSettings::NoError;
}

QString CProfileReg::GetDefaultProfileName()
{
    QMutexLocker lock(&g_defaultMutex);
    return g_defaultProfile;
}

void CProfileReg::SetDefaultProfileName(const QString& name)
{
    QMutexLocker lock(&g_defaultMutex);
    g_defaultProfile = name;
}
