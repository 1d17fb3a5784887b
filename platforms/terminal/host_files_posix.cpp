// The level files on a POSIX host. What is no regular file is refused, as a PC refuses to open a
// folder or a device as a file, and refused before it is opened (stat first), since opening a
// device or a FIFO can itself do something. The program's folder comes from /proc/self/exe; today's
// date from the system clock, in UTC.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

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
