#pragma once
// What a send or receive run needs of the communicator while it works on the communication thread:
// progress reporting, notifications to listeners, the cancel token, the password prompt.

#include "engine/net/CancelToken.h"
#include "maileng/CMailCommunicator.h"

#include <cstdint>
#include <string>

class CMailServer;

class IRunHost
{
public:
    virtual ~IRunHost() = default;

    // Communication thread. A new state: readable at once by GetCommunicationState and announced
    // with WM_ME_COMMUNICATION_STATE. Bytes and size start at 0.
    virtual void SetState(std::uint32_t state, std::uint32_t number, std::uint32_t count,
                          const std::string& server, const std::string& second) = 0;
    // Communication thread. Transfer progress of the current message; no notification (the UI polls).
    virtual void SetTransfer(std::uint32_t bytesDone, std::uint32_t size) = 0;
    // Any thread of the run (the receive committer's too). A notification to every communicator
    // listener.
    virtual void PostToListeners(std::uint32_t msg) = 0;
    enum EAskResult
    {
        ASK_TYPED,     // the typed password is in server.GetSessionPassword()
        ASK_CANCELED,  // the user cancelled the prompt (or the run was cancelled meanwhile)
        ASK_NO_WINDOW, // nobody to ask
        ASK_SIGNED_IN, // the account was signed in again: a new refresh token is in the keyring
    };
    // Communication thread. Asks the password window and waits for its answer: ASK_TYPED,
    // ASK_CANCELED or ASK_NO_WINDOW.
    virtual EAskResult AskPassword(CMailServer& server) = 0;
    // Communication thread. The same window, for an OAuth2 account whose refresh token the
    // provider refused (or none is stored): it signs the account in again and the run waits for
    // it. ASK_SIGNED_IN, ASK_CANCELED or ASK_NO_WINDOW; the account's settings are never changed.
    virtual EAskResult AskSignIn(CMailServer& server) = 0;

    virtual const CCancelToken& Cancel() const = 0;
    virtual int NetworkTimeoutSeconds() const = 0;
    virtual CMailCommunicator::TTransferLimits TransferLimits() const = 0;
};
