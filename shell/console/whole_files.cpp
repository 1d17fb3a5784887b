// Whole files: read through the host's calls, which open only a regular file; written through
// plain stdio, which is all the page's in-memory file system needs and keeps its module small.
#include "shell/console/whole_files.h"

#include <cstdio>

#include "shell/console/host_files.h"

bool readWholeFile(const std::string& path, std::string& bytes) {
    HostFile file;
    if (openHostFile(path, file) != 0) return false;
    char buffer[65536];
    int64_t got = 0;
    while ((got = readHostFile(file, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(got));
    closeHostFile(file);
    return got == 0;
}

std::string readWholeFile(const std::string& path) {
    std::string bytes;
    return readWholeFile(path, bytes) ? bytes : "";
}

bool writeWholeFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
