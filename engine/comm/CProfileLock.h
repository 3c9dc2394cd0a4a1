#pragma once
// An exclusive per-profile lock on a file of the profile's data folder, held for as long as the
// object lives: one receiving (or sending) program at a time for a profile, whatever process it
// is. flock, so the kernel drops it when the holder dies, even by kill -9.

#include <string>

class CProfileLock
{
public:
    // The lock files in the profile's data folder.
    static constexpr const char* kReceiveFile = "receive.lock";
    static constexpr const char* kSendFile = "send.lock";

    // An empty path gives a lock that always holds (no data folder: nothing to share it with).
    explicit CProfileLock(const std::string& path);
    ~CProfileLock();
    CProfileLock(const CProfileLock&) = delete;
    CProfileLock& operator=(const CProfileLock&) = delete;

    // False: another holder has it (or the file cannot be made).
    bool Ok() const { return m_ok; }

private:
    int m_fd = -1;
    bool m_ok = false;
};
