/*
 * Signs a user on by making the profile's folders, recording the name as the default profile and,
 * once the component runs, telling it to load that profile. SignOnAtStart only does the first two,
 * as it runs before the component starts. SignOff and SwitchTo first ask the component whether it
 * may leave the current profile, and change nothing if it refuses.
 */
#include "host/src/CSignOn.h"

#include "config/SuitePaths.h"
#include "host/src/HostStrings.h"
#include "host/src/MailDocApi.h"
#include "suite/CProfileReg.h"
#include "suite/CStringTable.h"

#include <QDir>
#include <algorithm>

QString CSignOn::DefaultProfileName()
{
    return QString::fromStdString(SuitePaths::UserName());
}

bool CSignOn::IsValidName(const QString& name)
{
    return SuitePaths::IsValidProfileName(name.toStdString());
}

QStringList CSignOn::ExistingProfiles()
{
    const QString home = QString::fromStdString(SuitePaths::ConfigHome());
    if (home.isEmpty())
        return {};
    QStringList names = QDir(home + QStringLiteral("/profiles")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Folders whose names are not valid profile names are dropped, since SwitchTo would refuse
    // them.
    names.erase(std::remove_if(names.begin(), names.end(), [](const QString& n) { return !IsValidName(n); }),
                names.end());
    names.sort(Qt::CaseInsensitive);
    return names;
}

bool CSignOn::EnsureProfile(const QString& name)
{
    // Checked before the name becomes part of a path.
    if (!IsValidName(name))
        return false;
    const std::string n = name.toStdString();
    // The data folder is tried only after the configuration folder succeeded; a failure there
    // leaves the first folder in place.
    return SuitePaths::MakeDirs(SuitePaths::ProfileConfigDir(n)) &&
           SuitePaths::MakeDirs(SuitePaths::ProfileDataDir(n));
}

bool CSignOn::SignOnAtStart(const QString& profile)
{
    const QString name = profile.isEmpty() ? DefaultProfileName() : profile;
    if (!EnsureProfile(name)) {
        CProfileReg::SetDefaultProfileName(QString());
        return false;
    }
    CProfileReg::SetDefaultProfileName(name);
    return true;
}

bool CSignOn::SignOff()
{
    // The component's functions are optional: without CanChangeProfile there is no objection.
    if (m_api->CanChangeProfile && !m_api->CanChangeProfile())
        return false;
    CProfileReg::SetDefaultProfileName(QString());
    if (m_api->LoadNewProfile)
        m_api->LoadNewProfile("");
    return true;
}

int CSignOn::SwitchTo(const QString& name)
{
    if (!IsValidName(name))
        return -1;
    if (m_api->CanChangeProfile && !m_api->CanChangeProfile())
        return -1;
    // A folder that cannot be made is the engine's to report (it cannot create the store).
    EnsureProfile(name);
    CProfileReg::SetDefaultProfileName(name);
    // Kept in a local so that the pointer stays valid throughout the call.
    const QByteArray utf8 = name.toUtf8();
    return m_api->LoadNewProfile ? m_api->LoadNewProfile(utf8.constData()) : 0;
}

QString CSignOn::OpenResultText(int result, const QString& profile)
{
    std::uint32_t reason = 0;
    switch (result) {
    case 0:
        reason = HostStr::OpenResultFirst;
        break;
    case 2:
    case 3:
    case 4:
    case 5:
        // Result 1 has no text, so later results move down by one: 2 gives 53031 + 2 - 1 = 53032,
        // and 5 gives 53035.
        reason = HostStr::OpenResultFirst + static_cast<std::uint32_t>(result) - 1;
        break;
    default:
        return {};
    }
    // Both places are filled in one call, so a percent sign in the profile name is not taken for a
    // placeholder.
    return CStringTable::Load(HostStr::ProfileOpenFailed).arg(profile, CStringTable::Load(reason));
}
