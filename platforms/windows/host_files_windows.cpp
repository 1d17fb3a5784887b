// The level files on a Windows host. Names are UTF-8 in the game and UTF-16 for Windows. What is no
// file on disk is refused, as a PC refuses to open a folder or a device as a file: a folder before
// it is opened, and after opening whatever Windows takes for a device ("nul", "con", a pipe). Today's
// date is the system time, which Windows keeps in UTC. Kept games are flushed to the disk before
// they take their names, and live in %LOCALAPPDATA%\vaultrun.
#include <windows.h>
// After windows.h, which it needs.
#include <ntsecapi.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "shell/console/console.h"
#include "shell/console/host_files.h"

namespace {

// Two calls: the first only measures, the second fills a string of just that size. The size is
// passed in, so no terminating zero is counted; a two-byte "é" gives length 1, and an empty string
// gives 0 and comes back empty.
std::wstring wideOf(const std::string& utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string utf8Of(const std::wstring& wide) {
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

// Folds Windows errors into the game's three codes. Whatever isn't listed, such as a sharing
// violation, counts as access denied.
int errorOfOpen(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND: return errorFileNotFound;
        case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_NAME: case ERROR_BAD_PATHNAME: case ERROR_INVALID_DRIVE:
        case ERROR_FILENAME_EXCED_RANGE: case ERROR_CANT_RESOLVE_FILENAME: return errorPathNotFound;
        default: return errorAccessDenied;
    }
}

HANDLE handleOf(const HostFile& file) { return reinterpret_cast<HANDLE>(file.handle); }

}  // namespace

std::string executableFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A path that doesn't fit is cut and the buffer's full size returned, so only a length
        // below the size proves it whole. Otherwise the buffer doubles: 260, 520, 1040.
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return ".";
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? "." : utf8Of(path.substr(0, slash));
}

bool hostFolderExists(const std::string& folder) {
    const DWORD attributes = GetFileAttributesW(wideOf(folder).c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the folder bit too, so it must be ruled out first
    // or a missing path would pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int openHostFile(const std::string& path, HostFile& file) {
    const std::wstring wide = wideOf(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // A path whose attributes can't be read goes on to CreateFileW, whose error then picks the
    // code.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return errorAccessDenied;
    const HANDLE opened = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return errorOfOpen(GetLastError());
    // The handle is closed here because file.handle isn't set yet, so the caller could not close
    // it.
    if (GetFileType(opened) != FILE_TYPE_DISK) {
        CloseHandle(opened);
        return errorAccessDenied;
    }
    file.handle = reinterpret_cast<intptr_t>(opened);
    return 0;
}

int64_t readHostFile(const HostFile& file, char* buffer, size_t size) {
    DWORD got = 0;
    // ReadFile counts in a DWORD, so a larger request is cut short and the caller must read on. 0
    // means the end of the file, -1 a failure.
    const DWORD wanted = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
    if (!ReadFile(handleOf(file), buffer, wanted, &got, nullptr)) return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return got;
}

void closeHostFile(HostFile& file) {
    if (file.handle >= 0) CloseHandle(handleOf(file));
    // Marks the file closed. Windows reuses handle values, so closing an old one again could close
    // something else.
    file.handle = -1;
}

void hostTodayInUtc(int& year, int& month, int& day) {
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    year = utc.wYear;
    month = utc.wMonth;
    day = utc.wDay;
}

// --- files written, and the player's data folder ---

namespace {

// Call it straight after the failing call, before another one changes the last error. It always
// returns false, so callers can end with it: "Access is denied.\r\n" becomes "Access is denied".
bool failWith(std::string& problem) {
    problem = std::system_category().message(static_cast<int>(GetLastError()));
    while (!problem.empty() && (problem.back() == '\n' || problem.back() == '\r' || problem.back() == '.')) problem.pop_back();
    return false;
}

// A byte far past any file's end: locking it keeps no one from reading the file.
constexpr DWORD lockedByteHigh = 0x40000000;

// Locks one byte at offset 2^62 (0x40000000 times 2^32). It returns at once instead of waiting, so
// false can mean that someone else holds the lock.
bool lockAt(HANDLE handle, DWORD flags) {
    OVERLAPPED at{};
    at.OffsetHigh = lockedByteHigh;
    return LockFileEx(handle, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

}  // namespace

std::string hostDataFolder() {
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    // An empty result means there is no data folder. Check for it before hostPathIn, which would
    // turn it into a path at the drive's root.
    if (local == nullptr || local[0] == L'\0') return "";
    return utf8Of(local) + "\\vaultrun";
}

std::string hostPathIn(const std::string& folder, const std::string& name) { return folder + "\\" + name; }

bool makeHostFolders(const std::string& folder, std::string& problem) {
    const std::wstring wide = wideOf(folder);
    // Starting at index 3 skips the root: "C:\a\b" makes "C:\a", then at npos the whole path.
    for (size_t end = wide.find_first_of(L"\\/", 3);; end = wide.find_first_of(L"\\/", end + 1)) {
        const std::wstring part = wide.substr(0, end);
        // A parent that exists or may not be written to can still hold the rest, so neither error
        // stops the loop. The check after it decides.
        if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS &&
            GetLastError() != ERROR_ACCESS_DENIED)
            return failWith(problem);
        if (end == std::wstring::npos) break;
    }
    if (hostFolderExists(folder)) return true;
    // Reached when a file has the folder's name, for instance. The last error may be stale by now,
    // so one that fits is set for failWith.
    SetLastError(ERROR_DIRECTORY);
    return failWith(problem);
}

bool listHostFolder(const std::string& folder, std::vector<HostEntry>& entries, std::string& problem) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(wideOf(folder + "\\*").c_str(), &found);
    // Nothing found counts as an empty folder and succeeds; a missing folder is a different error
    // and fails.
    if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND || failWith(problem);
    do {
        const std::string name = utf8Of(found.cFileName);
        if (name == "." || name == "..") continue;
        // Folders and links are still listed, but marked as not regular.
        const bool regular = (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
        entries.push_back({name, regular});
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

bool createHostFile(const std::string& path, bool replace, HostFile& file, std::string& problem) {
    // Others may read, rename or delete the file while it is open, but not open it for writing.
    // Without replace, an existing file makes this fail and stays untouched.
    const HANDLE created = CreateFileW(wideOf(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                       replace ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) return failWith(problem);
    file.handle = reinterpret_cast<intptr_t>(created);
    return true;
}

// The data folder under %LOCALAPPDATA% is the player's own already: the file takes its rights.
bool createPrivateHostFile(const std::string& path, HostFile& file, std::string& problem) {
    return createHostFile(path, false, file, problem);
}

bool writeHostFile(const HostFile& file, std::string_view bytes) {
    // A write may take only part of the bytes, so the rest goes round again. Zero written counts
    // as failure, or the loop might never end.
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD wanted = bytes.size() > MAXDWORD ? MAXDWORD : static_cast<DWORD>(bytes.size());
        if (!WriteFile(handleOf(file), bytes.data(), wanted, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// Flushing needs a handle with write access: one from createHostFile, not from openHostFile.
bool syncHostFile(const HostFile& file) { return FlushFileBuffers(handleOf(file)) != 0; }

bool renameHostFile(const std::string& from, const std::string& to, bool replace, std::string& problem) {
    // Write-through makes the call return only once the move is on the disk. Copying isn't
    // allowed, so a move to another volume fails.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    return MoveFileExW(wideOf(from).c_str(), wideOf(to).c_str(), flags) != 0 || failWith(problem);
}

bool removeHostFile(const std::string& path) { return DeleteFileW(wideOf(path).c_str()) != 0; }

// The lock lasts as long as the handle is open, so the file must stay open while it should count
// as locked.
void lockHostFile(const HostFile& file) { lockAt(handleOf(file), LOCKFILE_EXCLUSIVE_LOCK); }

bool hostFileLocked(const std::string& path) {
    // Sharing must include writing, or the open would fail against the writer's own handle and a
    // locked file would pass as unlocked.
    const HANDLE opened = CreateFileW(wideOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return false;
    // Flags 0 ask for a shared lock, which an exclusive one refuses but other shared ones don't,
    // so two callers can look at once. Closing the handle drops it.
    const bool locked = !lockAt(opened, 0);
    CloseHandle(opened);
    return locked;
}

std::string hostLocalTime() {
    SYSTEMTIME local;
    GetLocalTime(&local);
    char stamp[32];
    // Zero padding keeps each field's width, so stamps sort by time as text: 7:05:09 ends in
    // "070509".
    std::snprintf(stamp, sizeof stamp, "%04u%02u%02u-%02u%02u%02u", local.wYear, local.wMonth, local.wDay, local.wHour,
                  local.wMinute, local.wSecond);
    return stamp;
}

// RtlGenRandom, the system's own generator (in advapi32, which every program links).
bool hostRandomBytes(unsigned char* bytes, size_t size) {
    // Asks for at most 65536 bytes at a time: 100000 become 65536 and 34464. After false the
    // buffer may be partly filled and must not be used.
    for (size_t at = 0; at < size; at += 65536) {
        const ULONG part = size - at < 65536 ? static_cast<ULONG>(size - at) : 65536;
        if (!RtlGenRandom(bytes + at, part)) return false;
    }
    return true;
}
