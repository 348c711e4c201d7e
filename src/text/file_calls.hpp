// The operating system's file and process calls that writing a file safely needs, behind one
// seam: file_calls_posix.cpp and file_calls_windows.cpp. Paths are UTF-8; failures are errno
// values (EEXIST, ENOSPC, EACCES...) on every system, so that callers and their messages read the
// same everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ordovan::text::file_calls {

using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

// A new file, readable and writable by its owner only; kNoHandle and `error` set when it exists
// (EEXIST) or cannot be made.
Handle createExclusive(const std::string& path, int& error);
// 0, or the errno of the first failing step.
int writeAll(Handle file, std::string_view bytes);
int syncToDisk(Handle file);
int close(Handle file);
// Moves `from` over `to`, replacing it in one step where `to` exists.
int renameOver(const std::string& from, const std::string& to);
// Gives the file `existing` the second name `created`, never replacing a file there (EEXIST).
// Where the system has no links for every file system (Windows) the file is moved instead: the
// caller removes `existing` afterwards either way, and ignores that it may be gone.
int linkNew(const std::string& existing, const std::string& created);
// Renames `from` to `to` unless something is there (EEXIST); EXDEV across file systems.
int renameNew(const std::string& from, const std::string& to);
// A new folder the owner alone can use: 0, EEXIST when something is there, else the errno.
int makePrivateFolder(const std::string& dir);
// A folder of this user's that others can look into (made by hand, or under another umask) is
// closed to them; anything else is left as it is. Windows' folders inherit their access.
void keepFolderPrivate(const std::string& dir) noexcept;
// A new name in a folder reaches the disk with the folder (nothing to do where the system
// journals names itself).
void syncFolder(const std::string& dir) noexcept;
void removeFile(const std::string& path) noexcept;

long long processId();
// False only when no process of that number runs any more.
bool processRunning(long long pid);

}  // namespace ordovan::text::file_calls
