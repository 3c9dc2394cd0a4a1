#pragma once
// Profile strings of one profile: plain ones in "profile.conf" in the profile's configuration folder
// (SuitePaths.h), secret ones in the Secret Service. A secret never reaches the file:
//  - GetSecret/SetSecret(account) hold an account's password (the same entry that
//    CMailServer::GetAccountPassword/SetAccountPassword use);
//  - the section named by kPasswordSection ("Passwords") of GetSTR/SetSTR is routed to them, its
//    key being the account name;
//  - numbered strings set with encoded = true (the own-service password, 202) are secrets too.
// Every call reads or rewrites the file at once (atomic replace), so two objects of one profile see
// each other's changes. Not synchronised: use from the user-interface thread.

#include <string>

class CProfile
{
public:
    static constexpr const char* kPasswordSection = "Passwords";

    explicit CProfile(std::string profileName);
    const std::string& GetProfileName() const { return m_profile; }
    bool IsValid() const; // the name is a valid profile name

    // The default when the key is absent, the file unreadable, or (Passwords) nothing is stored.
    std::string GetSTR(const std::string& section, const std::string& key, const std::string& def = {}) const;
    // False (with the reason, when asked) when the file cannot be written, the key is empty, or for
    // the Passwords section when no keyring is available.
    bool SetSTR(const std::string& section, const std::string& key, const std::string& value,
                std::string* error = nullptr);

    // Numbered profile strings (301 own-service account, 324 own-service mail server, 202 its
    // password, stored encoded). Plain ones live in the file's section "Strings".
    std::string GetSTR(int id, const std::string& def = {}, bool encoded = false) const;
    bool SetSTR(int id, const std::string& value, bool encoded = false, std::string* error = nullptr);

    bool GetSecret(const std::string& account, std::string& value, std::string* error = nullptr) const;
    bool SetSecret(const std::string& account, const std::string& value, std::string* error = nullptr);
    // True also when nothing was stored.
    bool ClearSecret(const std::string& account, std::string* error = nullptr);

private:
    bool Write(const std::string& section, const std::string& key, const std::string* value,
               std::string* error);

    std::string m_profile;
};
