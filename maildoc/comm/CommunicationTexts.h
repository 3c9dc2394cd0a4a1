#pragma once
// The texts of a communication: the one-line progress while the engine sends or receives, the
// one-line summary when it is done, and the lines of the Results dialog. Pure functions of the
// communicator's state and report, so the status bar and the dialog only place them.

#include "maileng/CMailCommunicator.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

// One snapshot of CMailCommunicator::GetCommunicationState.
struct TCommProgress
{
    std::uint32_t state = CS_IDLE;
    std::uint32_t messageNumber = 0;
    std::uint32_t messageCount = 0;
    std::string server;
    std::uint32_t bytesDone = 0;
    std::uint32_t messageSize = 0;

    static TCommProgress Read(const CMailCommunicator& comm);
};

// What the frame does with its progress timer (668) after a refresh: a message in transfer starts
// it, the end of that message's transfer or of the communication stops it.
enum class EProgressTimer
{
    Keep,
    Start,
    Stop,
};

struct TProgressText
{
    QString text; // empty when idle
    bool communicating = false;
    EProgressTimer timer = EProgressTimer::Keep;
};

struct TSummaryText
{
    QString text; // empty: nothing to report
    bool showResults = false;
};

namespace CommunicationTexts {
// Separator line of the Results dialog, and the indent of its detail lines.
inline constexpr const char* kSeparator = "   ";
inline constexpr const char* kIndent = "   ";

// The message's size in K, rounded up.
std::uint32_t SizeInK(std::uint32_t bytes);
// bytesDone * 100 / size, truncated, and never above 100. 0 for an unknown (0) size.
std::uint32_t Percent(std::uint32_t bytesDone, std::uint32_t size);

TProgressText Progress(const TCommProgress& progress);
TSummaryText Summary(const TLastCommunicationStatus& status);

// String ids of the error tables; 0 when the receive code adds no line.
std::uint32_t SendErrorTextId(std::uint32_t code);
std::uint32_t ReceiveErrorTextId(std::uint32_t code);

// Some server record names the own-service mail server (ignoring case) and failed to connect or
// to log in. An empty own-service name matches nothing.
bool HasServerTrouble(const TLastCommunicationStatus& status, const std::string& ownServiceServer);
// "Last communication started at ..." with the start time in the user's locale, "None" when the
// engine has no valid time.
QString StartTimeText(MailDate start);
// Every line of the Results dialog, in order.
QStringList ResultLines(const TLastCommunicationStatus& status, const std::string& ownServiceServer);
} // namespace CommunicationTexts
