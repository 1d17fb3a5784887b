// The level files on a Windows host. Names are UTF-8 in the game and UTF-16 for Windows. What is no
// file on disk is refused, as a PC refuses to open a folder or a device as a file: a folder before
// it is opened, and after opening whatever Windows takes for a device ("nul", "con", a pipe). Today's
// date is the system time, which Windows keeps in UTC.
#include <windows.h>

#include "shell/console/console.h"
#include "shell/console/host_files.h"

namespace {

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
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int openHostFile(const std::string& path, HostFile& file) {
    const std::wstring wide = wideOf(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return errorAccessDenied;
    const HANDLE opened = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return errorOfOpen(GetLastError());
    if (GetFileType(opened) != FILE_TYPE_DISK) {
        CloseHandle(opened);
        return errorAccessDenied;
    }
    file.handle = reinterpret_cast<intptr_t>(opened);
    return 0;
}

int64_t readHostFile(const HostFile& file, char* buffer, size_t size) {
    DWORD got = 0;
    const DWORD wanted = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
    if (!ReadFile(handleOf(file), buffer, wanted, &got, nullptr)) return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return got;
}

void closeHostFile(HostFile& file) {
    if (file.handle >= 0) CloseHandle(handleOf(file));
    file.handle = -1;
}

void hostTodayInUtc(int& year, int& month, int& day) {
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    year = utc.wYear;
    month = utc.wMonth;
    day = utc.wDay;
}
