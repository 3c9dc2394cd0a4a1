#pragma once
// Internal: the Secret Service (libsecret) under one schema of our own, keyed by profile and
// account. Nothing here writes a secret anywhere else, logs it or puts it in an error text.
// Calls block on D-Bus; call them from the thread that may wait for the keyring.

#include <string>

namespace SuiteConfigDetail {

// Two namespaces (one schema each): account passwords, and the encoded profile strings keyed by
// their number, so an account can never be named like a profile string.
enum class ESecretKind
{
    AccountPassword,
    ProfileString,
    OAuthRefreshToken,
    OAuthClientSecret,
};

bool StoreSecret(ESecretKind kind, const std::string& profile, const std::string& account,
                 const std::string& secret, std::string* error);
// False when nothing is stored (error says so) or the keyring cannot be reached.
bool LookupSecret(ESecretKind kind, const std::string& profile, const std::string& account,
                  std::string& secret, std::string* error);
// True also when there was nothing to remove.
bool ClearSecret(ESecretKind kind, const std::string& profile, const std::string& account,
                 std::string* error);

} // namespace SuiteConfigDetail
