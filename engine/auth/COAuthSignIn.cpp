/*
 * Forwards the public sign-in calls to an OAuthTokens::CSignIn kept behind Impl. Start must
 * succeed before Url and Finish are of use. Finish passes -1, so no pasted address is read, and it
 * watches the token that Cancel sets.
 */
#include "maileng/COAuthSignIn.h"

#include "engine/auth/OAuthTokens.h"

struct COAuthSignIn::Impl
{
    OAuthTokens::CSignIn signIn;
    CCancelToken cancel;
};

COAuthSignIn::COAuthSignIn() : m(std::make_unique<Impl>()) {}

COAuthSignIn::~COAuthSignIn() = default;

bool COAuthSignIn::Start(const CMailServer& account, const std::string& profile, std::string& error)
{
    return m->signIn.Start(account, profile, error);
}

const std::string& COAuthSignIn::Url() const
{
    return m->signIn.Url();
}

bool COAuthSignIn::Finish(int timeoutSeconds, std::string& error)
{
    return m->signIn.Finish(m->cancel, timeoutSeconds, -1, error);
}

void COAuthSignIn::Cancel()
{
    m->cancel.Cancel();
}
