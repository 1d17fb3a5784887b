// The host's own file calls under the level reader: where the program's file lies, whether a
// folder is there, and opening, reading and closing one regular file; and the host's date. Each host is one file
// defining exactly these (host_files_posix.cpp, host_files_windows.cpp), chosen when the console is
// built for it; the reader above them is the same everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A file open for reading; handle -1 when none is.
struct HostFile {
    intptr_t handle = -1;
};

// The folder holding the running program, in the host's own form ("." when it cannot be told).
std::string executableFolder();
bool hostFolderExists(const std::string& folder);
// Opens a regular file for reading: 0, or the game's error code (2, 3 or 5) when it cannot. What
// is no regular file on disk (a folder, a device, a pipe) is refused, and never opened where the
// host allows telling beforehand.
int openHostFile(const std::string& path, HostFile& file);
// Up to `size` bytes into `buffer`: how many came, 0 at the end of the file, -1 on a read error.
int64_t readHostFile(const HostFile& file, char* buffer, size_t size);
// Closes the file if one is open; safe to call again.
void closeHostFile(HostFile& file);

// Today's date in UTC by the host's clock (for the day's dungeon): year, month 1 to 12, day 1 to 31.
void hostTodayInUtc(int& year, int& month, int& day);
