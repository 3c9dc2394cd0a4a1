#pragma once
// Per-user integer (and string) settings of one profile, by section and key. Storage: an INI file in
// the profile's configuration folder. Every call reads or writes the file at once, so two objects of
// one profile see each other's changes. User-interface thread.

#include <QString>

class CProfileReg
{
public:
    explicit CProfileReg(const QString& profile);

    const QString& GetProfileName() const { return m_profile; }
    // False for an empty or unsafe profile name (nobody signed on): reads then give the defaults
    // and writes fail.
    bool IsValid() const { return !m_path.isEmpty(); }
    const QString& GetFilePath() const { return m_path; }

    // The default when the key is missing or does not hold a whole number.
    int GetProfileInt(const QString& section, const QString& key, int def) const;
    bool WriteProfileInt(const QString& section, const QString& key, int value);
    QString GetProfileString(const QString& section, const QString& key, const QString& def = {}) const;
    bool WriteProfileString(const QString& section, const QString& key, const QString& value);
    bool DeleteProfileKey(const QString& section, const QString& key);

    // The signed-on profile, process-wide; empty while nobody is signed on. The host sets it at
    // sign-on and clears it at sign-off. Any thread.
    static QString GetDefaultProfileName();
    static void SetDefaultProfileName(const QString& name);

private:
    QString m_profile;
    QString m_path;
};
