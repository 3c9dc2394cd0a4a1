#pragma once
// What the message frame manager needs of the read window's document: taking the message before
// its frame is made. The read document implements it; the manager reaches it through the
// template's document.

class CMessageInfo;

class IReadDocument
{
public:
    virtual ~IReadDocument() = default;
    // False when the engine no longer knows the message (the window is not opened then).
    virtual bool LoadMessage(const CMessageInfo* info) = 0;
};
