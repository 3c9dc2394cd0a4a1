#pragma once
// The signed-on user's profile: the default one is named after the user and created on first
// start; the user can sign off or switch to another (new or existing) profile. UI thread.

#include <QString>
#include <QStringList>

struct TMailDocApi;

class CSignOn
{
public:
    explicit CSignOn(const TMailDocApi* api) : m_api(api) {}

    // The profile named after the user.
    static QString DefaultProfileName();
    // The profiles that exist, sorted.
    static QStringList ExistingProfiles();
    // Creates the profile's folders when missing. False for a name that cannot be a profile or a
    // folder that cannot be made.
    static bool EnsureProfile(const QString& name);
    static bool IsValidName(const QString& name);

    // Before the component starts: signs the user on with the default profile, creating it.
    // False (nobody signed on) when it cannot be created.
    // profile: empty for the user's own (DefaultProfileName).
    static bool SignOnAtStart(const QString& profile = {});

    // Sign Off. False when the component refuses (the profile stays signed on).
    bool SignOff();

    // Switch Profile. Result: -1 when the component refused or the name is unusable (nothing
    // changed), else the component's open result (1 opened).
    int SwitchTo(const QString& name);

    // The message for an open result other than 1; empty for 1 and for values without one.
    static QString OpenResultText(int result, const QString& profile);

private:
    const TMailDocApi* m_api;
};
