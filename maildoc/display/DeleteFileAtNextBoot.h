#pragma once
// Files to delete at the component's next start, for files another program still held open when
// we were done with them (an attachment copy shown in its viewer), and the folders made for them.
// The list is a text file in the signed-on profile's data folder, one absolute path per line (a
// folder's ends in '/'), newest first. User-interface thread;
// a lock file keeps two processes of the component from interleaving their changes.

#include <QString>

// The list's path for the signed-on profile (CProfileReg::GetDefaultProfileName()); empty when
// nobody is signed on.
QString PendingDeletionsFile();

// True when the list exists or could be created (with its folder) as an empty file.
bool EnsurePendingDeletionsFile();

// Puts the file at the head of the list (moving it there when it was listed already). The file
// must exist and be a regular file; otherwise, or when the list cannot be read or written, nothing
// is listed and nothing is reported.
void DeleteFileAtNextBoot(const QString& path);

// Lists a folder that goes once it is empty (the folder made for one such file). It must exist and
// be a folder, not a link to one; otherwise nothing is listed.
void DeleteFolderAtNextBoot(const QString& path);

// Called at the component's start and at its shutdown. Deletes each listed file that no process holds open
// (an open descriptor or a mapping seen in /proc of the processes we may inspect) and that has no
// advisory lock (/proc/locks); those stay listed for the next start. Processes of other users are
// not visible to us and do not count. Entries naming nothing, anything but a regular file (a
// directory, a link put there since), or a relative path leave the list without any deletion.
// Then each listed folder is removed when empty; one that still holds a listed file stays listed,
// any other leaves the list (what else is in it is not ours to delete).
void ProcessPendingDeletions();
