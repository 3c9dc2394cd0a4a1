/*
 * Stores, reads and removes secrets in the desktop keyring through libsecret. StoreSecret,
 * LookupSecret and ClearSecret share one path: CheckKeys refuses empty names, Schema turns the
 * kind into a libsecret schema, and a blocking call finds the item by profile and account.
 * Failures return false and, when the caller passed an error string, leave a readable reason in
 * it. Nothing is cached here, so each lookup asks the keyring again.
 */
#include "SecretStore.h"

#include <libsecret/secret.h>

namespace SuiteConfigDetail {
namespace {

// The schema name is what separates the kinds, as the attributes are alike: one profile and
// account can hold a password and a refresh token side by side. Changing a name or an attribute
// would leave secrets already stored under the old one unfound.
const SecretSchema* Schema(ESecretKind kind)
{
    // Static, so the returned pointer stays valid after the function ends. The row with the null
    // name ends the attribute list.
    static const SecretSchema passwords = {
        "org.vantoric.Mail.Password",
        SECRET_SCHEMA_NONE,
        {
            {"profile", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
    };
    static const SecretSchema strings = {
        "org.vantoric.Profile.String",
        SECRET_SCHEMA_NONE,
        {
            {"profile", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
    };
    static const SecretSchema refreshTokens = {
        "org.vantoric.Mail.OAuth2RefreshToken",
        SECRET_SCHEMA_NONE,
        {
            {"profile", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
    };
    static const SecretSchema clientSecrets = {
        "org.vantoric.Mail.OAuth2ClientSecret",
        SECRET_SCHEMA_NONE,
        {
            {"profile", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
    };
    switch (kind) {
    case ESecretKind::AccountPassword:
        return &passwords;
    case ESecretKind::ProfileString:
        return &strings;
    case ESecretKind::OAuthRefreshToken:
        return &refreshTokens;
    case ESecretKind::OAuthClientSecret:
        return &clientSecrets;
    }
    // Reached only by a value outside the enumerators.
    return &passwords;
}

// Takes ownership of gerror and frees it, so callers must not touch it afterwards. A null gerror
// is allowed and gives "unknown error".
void SetError(std::string* error, const char* what, GError* gerror)
{
    if (error != nullptr) {
        *error = what;
        *error += gerror != nullptr && gerror->message != nullptr ? gerror->message : "unknown error";
    }
    // Freed even when the caller wants no text, and only after the message has been copied.
    if (gerror != nullptr)
        g_error_free(gerror);
}

// An empty profile or account would make an ambiguous key, so such a request ends before it
// reaches the keyring.
bool CheckKeys(const std::string& profile, const std::string& account, std::string* error)
{
    if (!profile.empty() && !account.empty())
        return true;
    if (error != nullptr)
        *error = "The account has no name, so its password cannot be kept.";
    return false;
}

} // namespace

// Storing again under the same kind, profile and account replaces the earlier secret.
bool StoreSecret(ESecretKind kind, const std::string& profile, const std::string& account,
                 const std::string& secret, std::string* error)
{
    if (!CheckKeys(profile, account, error))
        return false;
    // The label is only what keyring managers show to the user; lookups go by schema and
    // attributes, so its wording can change freely.
    std::string label;
    switch (kind) {
    case ESecretKind::AccountPassword:
        label = "MailBox password for " + account + " (profile " + profile + ")";
        break;
    case ESecretKind::ProfileString:
        label = "MailBox profile string " + account + " (profile " + profile + ")";
        break;
    case ESecretKind::OAuthRefreshToken:
        label = "MailBox sign-in for " + account + " (profile " + profile + ")";
        break;
    case ESecretKind::OAuthClientSecret:
        label = "MailBox OAuth2 client secret for " + account + " (profile " + profile + ")";
        break;
    }
    GError* gerror = nullptr;
    // The first nullptr means no cancellation; the last one ends the name and value pairs and must
    // stay, since the call is variadic. It blocks until the keyring service answers, which can
    // include an unlock prompt.
    const gboolean ok = secret_password_store_sync(Schema(kind), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                   secret.c_str(), nullptr, &gerror, "profile",
                                                   profile.c_str(), "account", account.c_str(), nullptr);
    if (ok && gerror == nullptr)
        return true;
    SetError(error, "No keyring is available to store the password: ", gerror);
    return false;
}

// Writes secret only on success; on failure the caller's string keeps its old content.
bool LookupSecret(ESecretKind kind, const std::string& profile, const std::string& account,
                  std::string& secret, std::string* error)
{
    if (!CheckKeys(profile, account, error))
        return false;
    GError* gerror = nullptr;
    gchar* found = secret_password_lookup_sync(Schema(kind), nullptr, &gerror, "profile", profile.c_str(),
                                               "account", account.c_str(), nullptr);
    // Tested before the null result, because a failed call also returns null and would otherwise
    // be reported as a password that was never stored.
    if (gerror != nullptr) {
        if (found != nullptr)
            secret_password_free(found);
        SetError(error, "No keyring is available to read the password: ", gerror);
        return false;
    }
    // No error and no result: the keyring answered, but holds no such item.
    if (found == nullptr) {
        if (error != nullptr)
            *error = "No password is stored for the account " + account + ".";
        return false;
    }
    // Copied before the free below, which ends the life of found.
    secret.assign(found);
    secret_password_free(found); // wipes the copy libsecret made
    return true;
}

// Removing a secret that does not exist counts as success, so calling this twice is harmless.
bool ClearSecret(ESecretKind kind, const std::string& profile, const std::string& account, std::string* error)
{
    if (!CheckKeys(profile, account, error))
        return false;
    GError* gerror = nullptr;
    // The returned gboolean tells whether something was removed, not whether the call failed, so
    // only gerror decides the outcome.
    secret_password_clear_sync(Schema(kind), nullptr, &gerror, "profile", profile.c_str(), "account",
                               account.c_str(), nullptr);
    if (gerror == nullptr)
        return true;
    SetError(error, "No keyring is available to remove the password: ", gerror);
    return false;
}

} // namespace SuiteConfigDetail
