// The host's own file calls: under the level reader, where the program's file lies, whether a
// folder is there, and opening, reading and closing one regular file; under the recordings and the
// kept games, the player's data folder, files written whole to the disk, renamed, listed and
// locked, and the local time their names carry; today's date, for the day's dungeon; and for the
// players' keys of boards, private files and secure random bytes. Each host is one file defining exactly these
// (host_files_posix.cpp, host_files_windows.cpp), chosen when the console is built for it; what is
// built above them is the same everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// --- files written, and the player's data folder ---

// The host's own place for a player's data, with vaultrun/ at its end: $XDG_DATA_HOME/vaultrun,
// else ~/.local/share/vaultrun; %LOCALAPPDATA%\vaultrun on Windows. Empty when the host has none.
std::string hostDataFolder();
// A file's path in a folder, in the host's own form.
std::string hostPathIn(const std::string& folder, const std::string& name);
// Makes the folder, and the folders above it that are missing; false with the reason.
bool makeHostFolders(const std::string& folder, std::string& problem);

struct HostEntry {
    std::string name;
    bool regularFile = false;
};
// What a folder holds, "." and ".." left out; false with the reason.
bool listHostFolder(const std::string& folder, std::vector<HostEntry>& entries, std::string& problem);

// A file for writing: emptied if it is there and `replace` is true, else refused when the name is
// taken. False with the reason.
bool createHostFile(const std::string& path, bool replace, HostFile& file, std::string& problem);
// The whole of the bytes; false when they could not all be written (a full disk).
bool writeHostFile(const HostFile& file, std::string_view bytes);
// What was written is on the disk once this returns true.
bool syncHostFile(const HostFile& file);
// A new file for writing that only the player may read (mode 0600 where the host has modes),
// refused when the name is taken. False with the reason.
bool createPrivateHostFile(const std::string& path, HostFile& file, std::string& problem);
// The file goes by the new name at once and whole. With `replace` false a name taken is refused.
bool renameHostFile(const std::string& from, const std::string& to, bool replace, std::string& problem);
bool removeHostFile(const std::string& path);

// An open file marked as in use for as long as it stays open (its process lives), so that another
// process can tell a game under way from one cut off.
void lockHostFile(const HostFile& file);
bool hostFileLocked(const std::string& path);

// The local date and time as "YYYYMMDD-HHMMSS".
std::string hostLocalTime();

// Bytes from the host's own secure random source (for a player's keys); false when it gave none.
bool hostRandomBytes(unsigned char* bytes, size_t size);
