#pragma once
// The native-app redirect of RFC 8252 7.3: a listener on 127.0.0.1 on a free port that takes the
// browser's one GET after the user signed in, answers it with a short page and hands back the code.
// One thread: the one that waits.

#include "engine/net/CancelToken.h"

#include <string>

class CLoopbackRedirect
{
public:
    enum EResult
    {
        LR_CODE,    // code holds the authorization code
        LR_REFUSED, // the provider answered with an error, or the state was not ours
        LR_TIMEOUT, // nobody came in time
        LR_CANCELED,
        LR_FAILED, // the listener itself failed
    };

    CLoopbackRedirect() = default;
    ~CLoopbackRedirect();
    CLoopbackRedirect(const CLoopbackRedirect&) = delete;
    CLoopbackRedirect& operator=(const CLoopbackRedirect&) = delete;

    // Binds and listens; false with the reason when no port can be had.
    bool Listen(std::string& error);
    // "http://127.0.0.1:PORT/" once listening.
    std::string RedirectUri() const;
    int Port() const { return m_port; }

    // Waits for the redirect carrying expectedState. Requests without code or error (a favicon) get
    // a 404 and the wait goes on. pasteFd (or -1): a descriptor from which the user may paste the
    // address the browser was sent to instead, for a browser on another machine. message is for the
    // user on anything but LR_CODE.
    EResult Wait(const CCancelToken& cancel, int timeoutSeconds, const std::string& expectedState,
                 int pasteFd, std::string& code, std::string& message);

private:
    int m_fd = -1;
    int m_port = 0;
};
