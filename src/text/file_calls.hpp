// The operating system's file and process calls that writing a file safely needs, behind one
// seam: file_calls_posix.cpp and file_calls_windows.cpp. Paths are UTF-8; failures are errno
// values (EEXIST, ENOSPC, EACCES...) on every system, so that callers and their messages read the
// same everywhere.
#pragma once

#include <cstdint>
#include <optional>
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
// An existing plain file opened for reading at any offset, without waiting (a FIFO is refused,
// not waited on), its size in `size`. kNoHandle with `error` set when it cannot be opened, or with
// `error` 0 when it is not a plain file.
Handle openRegularFile(const std::string& path, std::uint64_t& size, int& error);
// Up to `length` bytes at offset `at` into `into`: how many (0 at the end), or -1 with `error`.
long long readAt(Handle file, std::uint64_t at, char* into, std::size_t length, int& error);
// Waits for, then holds, the one exclusive lock of folder `dir` among processes, until the
// handle is closed; kNoHandle when it cannot be had (the caller goes on unlocked).
Handle lockFolder(const std::string& dir);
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
// The file, made when missing, readable and writable by its owner alone (0600) whatever the
// umask; 0 or the errno. Windows' files take their access from their folder.
int makePrivateFile(const std::string& path);
// Only the owner may use `path` from now on (0700 for a folder, 0600 for a file); 0 or the
// errno. Nothing to do on Windows, as above.
int restrictToOwner(const std::string& path, bool folder);
// The file's mode where every user of the system may read, write or run it; nothing otherwise,
// and nothing where access is not told by modes (Windows' access lists).
std::optional<unsigned> modeOpenToEveryone(const std::string& path);
// A new name in a folder reaches the disk with the folder (nothing to do where the system
// journals names itself).
void syncFolder(const std::string& dir) noexcept;
void removeFile(const std::string& path) noexcept;

long long processId();
// False only when no process of that number runs any more.
bool processRunning(long long pid);

}  // namespace ordovan::text::file_calls
