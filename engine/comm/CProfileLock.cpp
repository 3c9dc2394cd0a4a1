/*
 * Opens or creates the lock file and tries flock without waiting, so a failed open or a lock held
 * elsewhere leaves Ok() false.
 */
#include "engine/comm/CProfileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CProfileLock::CProfileLock(const std::string& path)
{
    if (path.empty()) {
        m_ok = true;
        return;
    }
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    m_ok = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
}

CProfileLock::~CProfileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}
