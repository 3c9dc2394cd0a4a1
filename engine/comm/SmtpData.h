#pragma once
// Turning a stored message into what goes after SMTP DATA: pure functions, no I/O.

#include <string>

struct TSmtpData
{
    std::string data;      // dot-stuffed, CRLF line endings, ending in ".\r\n"
    std::size_t size = 0;  // octets of the message itself (what the server will store)
    bool eightBit = false; // has octets above 127 (BODY=8BITMIME)
};

// Removes the Bcc (and Resent-Bcc) header fields with their folded lines, makes every line end
// in CRLF, and dot-stuffs. Everything else stays byte for byte. False, with a reason, when the
// message cannot be sent as it is: empty, or a line longer than the 998 octets SMTP allows
// (re-wrapping it would change the message; its writer must encode it).
bool PrepareSmtpData(const std::string& raw, TSmtpData& out, std::string& error);

// The header of a message without its Bcc fields (the helper behind PrepareSmtpData, exposed so
// callers that keep a sent copy can strip the same fields).
std::string StripBccFields(const std::string& raw);
