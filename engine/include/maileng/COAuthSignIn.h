#pragma once
// One interactive OAuth2 sign-in of an account, for a window that opens the user's browser itself.
// Start listens on 127.0.0.1 and builds the authorization address (state and a PKCE S256
// challenge); the caller opens it; Finish waits for the browser's redirect, exchanges the code and
// keeps the new refresh token in the keyring (never in a file). Nothing is stored unless every
// step succeeded; the account's settings are never changed.
// Threads: Start, Url and Finish on one thread at a time (Finish blocks: not the UI thread);
// Cancel from any thread.

#include <memory>
#include <string>

class CMailServer;

class COAuthSignIn
{
public:
    COAuthSignIn();
    ~COAuthSignIn();
    COAuthSignIn(const COAuthSignIn&) = delete;
    COAuthSignIn& operator=(const COAuthSignIn&) = delete;

    // False with a sentence for the user: not an OAuth2 account, an unknown provider, no client
    // id, no port to listen on. profile: the profile the account belongs to (its keyring entries).
    [[nodiscard]] bool Start(const CMailServer& account, const std::string& profile, std::string& error);
    // The address to open in the browser, once Start succeeded.
    const std::string& Url() const;
    // Waits up to timeoutSeconds for the redirect. False with a sentence: refused, wrong state,
    // timed out, cancelled, a token endpoint that failed or gave no refresh token, a keyring that
    // refused it. True: the refresh token is stored and the new access token cached in this process.
    [[nodiscard]] bool Finish(int timeoutSeconds, std::string& error);
    // Makes a waiting Finish return false soon ("cancelled"); a later Finish fails at once.
    void Cancel();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};
