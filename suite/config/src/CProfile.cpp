/*
 * Reads and writes the settings of one profile, with passwords and encoded strings going to the
 * secret store and the rest to profile.conf. Nothing is cached: a plain read loads the file anew,
 * and a plain change goes through Write, which loads, edits and saves the whole file. String reads
 * fall back to the caller's default on failure, while changes return false and can give a reason
 * through error. The profile name is checked before it becomes part of a path or a secret's key.
 */
#include "suite/CProfile.h"

#include "suite/KeyValueFile.h"
#include "SecretStore.h"
#include "suite/SuitePaths.h"

using SuiteConfigDetail::CKeyValueFile;
using SuiteConfigDetail::ESecretKind;

namespace {

constexpr const char* kFileName = "/profile.conf";
constexpr const char* kNumberedSection = "Strings";

// The error pointer is optional, so callers that do not want the reason pass null.
void Fail(std::string* error, const char* text)
{
    if (error != nullptr)
        *error = text;
}

} // namespace

CProfile::CProfile(std::string profileName) : m_profile(std::move(profileName)) {}

bool CProfile::IsValid() const
{
    return SuitePaths::IsValidProfileName(m_profile);
}

std::string CProfile::GetSTR(const std::string& section, const std::string& key, const std::string& def) const
{
    // In this section the key is the account name and the file is not consulted. A password that
    // is absent and a lookup that failed both give def; GetSecret tells success from failure.
    if (section == kPasswordSection) {
        std::string secret;
        return GetSecret(key, secret) ? secret : def;
    }
    if (!IsValid())
        return def;
    CKeyValueFile f;
    if (f.Load(SuitePaths::ProfileConfigDir(m_profile) + kFileName) != CKeyValueFile::ELoad::Loaded)
        return def;
    // The pointer refers to an entry inside f, so the text has to be copied out before f is
    // destroyed on return.
    const std::string* v = f.Find(section, key);
    return v != nullptr ? *v : def;
}

bool CProfile::SetSTR(const std::string& section, const std::string& key, const std::string& value,
                      std::string* error)
{
    if (section == kPasswordSection)
        return SetSecret(key, value, error);
    return Write(section, key, &value, error);
}

std::string CProfile::GetSTR(int id, const std::string& def, bool encoded) const
{
    // The id becomes a decimal key, so 12 is looked up as "12", either in the file or in the
    // secret store. Reads must use the same encoded flag as the write, because the two places are
    // not searched in turn.
    if (!encoded)
        return GetSTR(kNumberedSection, std::to_string(id), def);
    std::string secret;
    if (!IsValid() || !SuiteConfigDetail::LookupSecret(ESecretKind::ProfileString, m_profile,
                                                       std::to_string(id), secret, nullptr))
        return def;
    return secret;
}

bool CProfile::SetSTR(int id, const std::string& value, bool encoded, std::string* error)
{
    if (!encoded)
        return Write(kNumberedSection, std::to_string(id), &value, error);
    if (!IsValid()) {
        Fail(error, "The profile name is not valid.");
        return false;
    }
    // The secret is stored before the plain copy is removed, so a failed store leaves the old
    // plain value in place. A false result can also mean that the secret was stored but the file
    // could not be updated.
    if (!SuiteConfigDetail::StoreSecret(ESecretKind::ProfileString, m_profile, std::to_string(id), value,
                                        error))
        return false;
    // A plain copy left by an older write would shadow nothing but still be a secret in a file.
    return Write(kNumberedSection, std::to_string(id), nullptr, error);
}

bool CProfile::GetSecret(const std::string& account, std::string& value, std::string* error) const
{
    if (!IsValid()) {
        Fail(error, "The profile name is not valid.");
        return false;
    }
    return SuiteConfigDetail::LookupSecret(ESecretKind::AccountPassword, m_profile, account, value, error);
}

bool CProfile::SetSecret(const std::string& account, const std::string& value, std::string* error)
{
    if (!IsValid()) {
        Fail(error, "The profile name is not valid.");
        return false;
    }
    return SuiteConfigDetail::StoreSecret(ESecretKind::AccountPassword, m_profile, account, value, error);
}

bool CProfile::ClearSecret(const std::string& account, std::string* error)
{
    if (!IsValid()) {
        Fail(error, "The profile name is not valid.");
        return false;
    }
    return SuiteConfigDetail::ClearSecret(ESecretKind::AccountPassword, m_profile, account, error);
}

// A null value removes the key.
bool CProfile::Write(const std::string& section, const std::string& key, const std::string* value,
                     std::string* error)
{
    if (!IsValid()) {
        Fail(error, "The profile name is not valid.");
        return false;
    }
    if (key.empty()) {
        Fail(error, "A profile string needs a name.");
        return false;
    }
    const std::string dir = SuitePaths::ProfileConfigDir(m_profile);
    const std::string path = dir + kFileName;
    CKeyValueFile f;
    const auto loaded = f.Load(path);
    // Going on here would save a set holding just this entry over settings that could not be read.
    // A missing file is different: it counts as empty and is created by the save.
    if (loaded == CKeyValueFile::ELoad::Unreadable) {
        Fail(error, "The profile's settings file cannot be read.");
        return false;
    }
    if (value == nullptr) {
        // Removing what is not there succeeds without creating a folder or a file. The encoded
        // SetSTR relies on this when no plain copy exists.
        if (loaded == CKeyValueFile::ELoad::Missing || f.Find(section, key) == nullptr)
            return true;
        f.Remove(section, key);
    } else
        f.Set(section, key, *value);
    // Save needs an existing folder, so MakeDirs has to come first; if it fails, Save is not
    // tried.
    if (!SuitePaths::MakeDirs(dir) || !f.Save(path)) {
        Fail(error, "The profile's settings file cannot be written.");
        return false;
    }
    return true;
}
