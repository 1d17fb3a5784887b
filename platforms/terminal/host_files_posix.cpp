// The host's file calls on a POSIX host. What is no regular file is refused as a level, as a PC
// refuses to open a folder or a device as a file, and refused before it is opened (stat first),
// since opening a device or a FIFO can itself do something. The program's folder comes from
// /proc/self/exe; today's date from the system clock, in UTC. Kept games are written whole to the disk
// (fsync) before they take their names.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "shell/console/console.h"
#include "shell/console/host_files.h"

namespace {

int errorOfOpen(int error) {
    switch (error) {
        case ENOENT: return errorFileNotFound;
        case ENOTDIR: case ENAMETOOLONG: case ELOOP: return errorPathNotFound;
        default: return errorAccessDenied;
    }
}

int descriptorOf(const HostFile& file) { return static_cast<int>(file.handle); }

}  // namespace

std::string executableFolder() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    std::string exe(path, static_cast<size_t>(length));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

bool hostFolderExists(const std::string& folder) {
    struct stat status {};
    return stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Opened without blocking and looked at again, in case the name was changed in between (a FIFO
// in place of a level must not hang the game).
int openHostFile(const std::string& path, HostFile& file) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return errorOfOpen(errno);
    if (!S_ISREG(status.st_mode)) return errorAccessDenied;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errorOfOpen(errno);
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return errorAccessDenied;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.handle = fd;
    return 0;
}

int64_t readHostFile(const HostFile& file, char* buffer, size_t size) {
    ssize_t got;
    do got = read(descriptorOf(file), buffer, size);
    while (got < 0 && errno == EINTR);
    return got;
}

void closeHostFile(HostFile& file) {
    if (file.handle >= 0) close(descriptorOf(file));
    file.handle = -1;
}

void hostTodayInUtc(int& year, int& month, int& day) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    year = utc.tm_year + 1900;
    month = utc.tm_mon + 1;
    day = utc.tm_mday;
}

// --- files written, and the player's data folder ---

namespace {

std::string reasonOf(int error) { return std::generic_category().message(error); }

bool failWith(std::string& problem) {
    problem = reasonOf(errno);
    return false;
}

}  // namespace

std::string hostDataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return std::string(data) + "/vaultrun";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return "";
    return std::string(home) + "/.local/share/vaultrun";
}

std::string hostPathIn(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// Each folder from the top down; one there already is no failure, a file in its place is.
bool makeHostFolders(const std::string& folder, std::string& problem) {
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return failWith(problem);
        if (end == std::string::npos) break;
    }
    if (hostFolderExists(folder)) return true;
    problem = reasonOf(ENOTDIR);
    return false;
}

bool listHostFolder(const std::string& folder, std::vector<HostEntry>& entries, std::string& problem) {
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return failWith(problem);
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat status {};
        const bool regular = lstat((folder + "/" + name).c_str(), &status) == 0 && S_ISREG(status.st_mode);
        entries.push_back({name, regular});
    }
    closedir(listing);
    return true;
}

bool createHostFile(const std::string& path, bool replace, HostFile& file, std::string& problem) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL);
    const int fd = open(path.c_str(), flags, 0644);
    if (fd < 0) return failWith(problem);
    file.handle = fd;
    return true;
}

bool createPrivateHostFile(const std::string& path, HostFile& file, std::string& problem) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return failWith(problem);
    file.handle = fd;
    return true;
}

bool writeHostFile(const HostFile& file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(descriptorOf(file), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool syncHostFile(const HostFile& file) { return fsync(descriptorOf(file)) == 0; }

// Without replacing, a second name is linked and the first removed, as link() refuses a name taken
// where rename() would not; a file system without links (some removable ones) gets the rename.
bool renameHostFile(const std::string& from, const std::string& to, bool replace, std::string& problem) {
    if (replace) return rename(from.c_str(), to.c_str()) == 0 || failWith(problem);
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EXDEV) return failWith(problem);
    if (access(to.c_str(), F_OK) == 0) {
        problem = reasonOf(EEXIST);
        return false;
    }
    return rename(from.c_str(), to.c_str()) == 0 || failWith(problem);
}

bool removeHostFile(const std::string& path) { return unlink(path.c_str()) == 0; }

void lockHostFile(const HostFile& file) { flock(descriptorOf(file), LOCK_EX | LOCK_NB); }

bool hostFileLocked(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool locked = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return locked;
}

std::string hostLocalTime() {
    const time_t now = time(nullptr);
    tm local {};
    localtime_r(&now, &local);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return stamp;
}

// getentropy gives at most 256 bytes a call; the page's build takes them from the browser's crypto.
bool hostRandomBytes(unsigned char* bytes, size_t size) {
    for (size_t at = 0; at < size; at += 256)
        if (getentropy(bytes + at, size - at < 256 ? size - at : 256) != 0) return false;
    return true;
}
