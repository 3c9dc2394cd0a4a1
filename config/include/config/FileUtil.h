#pragma once
// Small Qt-free helpers every layer shares: whole files, the clock, hex digits. Thread: any.

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace FileUtil {
// Reads a whole regular file into out. False (errno says why; EINVAL for anything but a regular
// file, which could block or never end) leaves out as it was.
bool ReadFile(const std::string& path, std::string& out);
// Writes all of bytes to fd, going on after short writes and interrupted calls. False: errno says why.
bool WriteAll(int fd, std::string_view bytes);
// Replaces path atomically: a temporary file beside it, fsync, rename over path, fsync of the folder.
// A failure leaves the old file as it was and no temporary file behind. With overwrite false an
// existing path (checked without following a link) makes it fail, even one that appears meanwhile.
// mode: the new file's permissions (not masked by the umask).
bool WriteFile(const std::string& path, std::string_view bytes, bool overwrite = true, mode_t mode = 0644);
// A new private (0700) folder in the system's temporary folder; empty when none could be made.
std::string MakeTempDir(const std::string& prefix);

// Seconds since the epoch, UTC (the engine's MailDate).
std::int64_t Now();
// The value of one hex digit, -1 for any other character.
int HexValue(char c);
} // namespace FileUtil
