/*
 * Stores, looks up and clears secrets through libsecret's synchronous password calls. The three
 * public functions follow the same path: CheckKeys rejects an empty key part, Schema turns the
 * kind into a libsecret schema, and the call passes profile and account as attributes. Failure is
 * judged by the GError, which SetError turns into text and frees. The attribute names in those
 * calls have to match the ones in MakeSchema, and a change to names or schemas makes entries
 * stored earlier unfindable.
 */
#include "SecretStore.h"

#include <libsecret/secret.h>

namespace SuiteConfigDetail {
namespace {

// One schema per kind, alike but for the name: a secret of one kind can never be read as another.
SecretSchema MakeSchema(const char* name)
{
    SecretSchema schema{};
    schema.name = name;
    // Without flags libsecret also matches on the schema name, which is what keeps kinds with
    // equal attributes apart.
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0] = {"profile", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    // A null name marks the end of the attribute list.
    schema.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return schema;
}

const SecretSchema* Schema(ESecretKind kind)
{
    // Function-local statics are built once, on the first call and in a thread-safe way, so the
    // returned pointers stay valid for later calls.
    static const SecretSchema passwords = MakeSchema("org.vantoric.Mail.Password");
    static const SecretSchema strings = MakeSchema("org.vantoric.Profile.String");
    static const SecretSchema refreshTokens = MakeSchema("org.vantoric.Mail.OAuth2RefreshToken");
    static const SecretSchema clientSecrets = MakeSchema("org.vantoric.Mail.OAuth2ClientSecret");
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
    return &passwords;
}

// Takes ownership of gerror. It is freed even when the caller wants no text, and only after its
// message has been copied, so callers must not touch it afterwards.
void SetError(std::string* error, const char* what, GError* gerror)
{
    if (error != nullptr) {
        *error = what;
        *error += gerror != nullptr && gerror->message != nullptr ? gerror->message : "unknown error";
    }
    if (gerror != nullptr)
        g_error_free(gerror);
}

bool CheckKeys(const std::string& profile, const std::string& account, std::string* error)
{
    // Profile and account together form the key, so an empty one is turned away before the keyring
    // is contacted.
    if (!profile.empty() && !account.empty())
        return true;
    if (error != nullptr)
        *error = "The account has no name, so its password cannot be kept.";
    return false;
}

} // namespace

bool StoreSecret(ESecretKind kind, const std::string& profile, const std::string& account,
                 const std::string& secret, std::string* error)
{
    if (!CheckKeys(profile, account, error))
        return false;
    // The label is the text a keyring manager shows to the user. It holds names and not the
    // secret, and lookups go by the attributes, so its wording can change without losing entries.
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
    // The first null is the cancellable, so the call cannot be interrupted. After it and the error
    // come name and value pairs, closed by the last null. Storing again under the same attributes
    // updates the existing item.
    const gboolean ok = secret_password_store_sync(Schema(kind), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                   secret.c_str(), nullptr, &gerror, "profile",
                                                   profile.c_str(), "account", account.c_str(), nullptr);
    if (ok && gerror == nullptr)
        return true;
    SetError(error, "No keyring is available to store the password: ", gerror);
    return false;
}

bool LookupSecret(ESecretKind kind, const std::string& profile, const std::string& account,
                  std::string& secret, std::string* error)
{
    if (!CheckKeys(profile, account, error))
        return false;
    GError* gerror = nullptr;
    gchar* found = secret_password_lookup_sync(Schema(kind), nullptr, &gerror, "profile", profile.c_str(),
                                               "account", account.c_str(), nullptr);
    // A null result alone is ambiguous: it comes with an error when the lookup failed and without
    // one when nothing matches. The error is therefore tested first.
    if (gerror != nullptr) {
        if (found != nullptr)
            secret_password_free(found);
        SetError(error, "No keyring is available to read the password: ", gerror);
        return false;
    }
    if (found == nullptr) {
        if (error != nullptr)
            *error = "No password is stored for the account " + account + ".";
        return false;
    }
    // The caller's string is written only here, so the failing paths leave it as it was.
    secret.assign(found);
    secret_password_free(found); // wipes the copy libsecret made
    return true;
}

bool ClearSecret(ESecretKind kind, const std::string& profile, const std::string& account, std::string* error)
{
    if (!CheckKeys(profile, account, error))
        return false;
    GError* gerror = nullptr;
    // The return value is dropped on purpose, because it is also false when no item matched. Only
    // a set gerror counts as failure.
    secret_password_clear_sync(Schema(kind), nullptr, &gerror, "profile", profile.c_str(), "account",
                               account.c_str(), nullptr);
    if (gerror == nullptr)
        return true;
    SetError(error, "No keyring is available to remove the password: ", gerror);
    return false;
}

} // namespace SuiteConfigDetail
