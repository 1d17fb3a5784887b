// Level files that are not what the game expects, made with what only a POSIX host has: things
// that are no regular file, links, a file the player may not read, a read error. Each goes through
// the program entry and must end in its documented exit code, never a hang or a crash. Empty,
// random and huge files, which any host has, are in odd_level_files_test.cpp.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "shell/console/console.h"
#include "shell/console/screen_grid.h"
#include "support/game_fixture.h"

namespace {

const std::string goodLayer = layerFileText(filledLayer(1));

// The screen row the run-time error report went to (the cursor stands at the start of the next).
std::string stopReport() { return rowText(consoleScreen().cursorRow - 1); }

// For the cases that could hang: the game runs in a child process that an alarm ends after a few
// seconds; the child writes the report row to standard error and exits with the game's exit code.
[[noreturn]] void playInChild(const std::string& folder) {
    alarm(5);
    const int exitCode = runScripted(scriptPastOpening(folder, {}));
    std::fprintf(stderr, "%s\n", stopReport().c_str());
    std::exit(exitCode);
}

std::string reportText(int code, int fileOrdinal, size_t byte) {
    char text[64];
    std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04zX.", code, fileOrdinal, byte);
    return text;
}

// Binds a Unix socket at the path; bound by its short name from inside its folder, as a socket's
// address is limited to about a hundred characters.
void bindSocket(const std::string& path) {
    const std::filesystem::path place(path);
    const std::string name = place.filename().string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    name.copy(address.sun_path, sizeof address.sun_path - 1);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(place.parent_path());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    std::filesystem::current_path(before);
    EXPECT_EQ(bound, 0) << path;
    close(fd);  // the socket file stays behind
}

struct NotAFileCase {
    const char* what;
    std::function<void(const std::string& path)> make;
};

// A PC will not open a folder or a device as a file; neither does the game, and a FIFO with no
// writer or an endless device must not stall it. Tried in the place of each file in turn.
TEST(HostileLevelFiles, WhatIsNoRegularFileIsRefusedWithCodeFiveAtOnce) {
    const std::vector<NotAFileCase> cases = {
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
        {"/dev/null", [](const std::string& path) { std::filesystem::create_symlink("/dev/null", path); }},
        {"/dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
        {"a socket", bindSocket},
    };
    for (const NotAFileCase& c : cases) {
        for (int fileOrdinal : {1, 2}) {
            SCOPED_TRACE(std::string(c.what) + (fileOrdinal == 1 ? " as the wall file" : " as the piece file"));
            const std::string folder = scratchFolder("not-a-file");
            writeFile(folder + (fileOrdinal == 1 ? "/pieces1.dat" : "/walls1.dat"), goodLayer);
            c.make(folder + (fileOrdinal == 1 ? "/walls1.dat" : "/pieces1.dat"));
            EXPECT_EXIT(playInChild(folder), testing::ExitedWithCode(errorAccessDenied),
                        reportText(errorAccessDenied, fileOrdinal, 0));
        }
    }
}

// Opening a device or a FIFO can itself do something (a writer waiting on the FIFO is let
// through, a serial line is raised, a tape rewinds), so what is refused is not even opened.
// The kernel reports every open of a watched entry.
TEST(HostileLevelFiles, WhatIsRefusedIsNeverOpened) {
    for (const char* what : {"folder", "FIFO"}) {
        const std::string folder = levelFolderWith("never-opened", "", goodLayer);
        const std::string walls = folder + "/walls1.dat";
        std::filesystem::remove(walls);
        if (std::string(what) == "folder") std::filesystem::create_directory(walls);
        else ASSERT_EQ(mkfifo(walls.c_str(), 0644), 0);
        const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watcher, 0);
        ASSERT_GE(inotify_add_watch(watcher, walls.c_str(), IN_OPEN), 0);
        EXPECT_EQ(runScripted(scriptPastOpening(folder, {})), errorAccessDenied) << what;
        alignas(inotify_event) char events[4096];
        EXPECT_LE(read(watcher, events, sizeof events), 0) << "the " << what << " was opened";
        close(watcher);
    }
}

struct LinkCase {
    const char* what;
    const char* target;  // relative to the level folder
    int exitCode;
};

TEST(HostileLevelFiles, LinksAreFollowedToWhatTheyName) {
    const std::vector<LinkCase> cases = {
        {"a link to a good file", "good.dat", scriptEndedExitCode},
        {"a link to nothing", "absent.dat", errorFileNotFound},
        {"a link to itself", "walls1.dat", errorPathNotFound},
    };
    for (const LinkCase& c : cases) {
        const std::string folder = levelFolderWith("links", "", goodLayer);
        writeFile(folder + "/good.dat", goodLayer);
        std::filesystem::remove(folder + "/walls1.dat");
        std::filesystem::create_symlink(c.target, folder + "/walls1.dat");
        EXPECT_EQ(runScripted(scriptPastOpening(folder, {})), c.exitCode) << c.what;
    }
}

// Switches the child to the unprivileged user, so that file permissions hold for it.
bool becomeNobody() { return setgid(65534) == 0 && setuid(65534) == 0; }

bool canBecomeNobody() {
    const pid_t child = fork();
    if (child == 0) _exit(becomeNobody() ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Root reads any file whatever its permissions, so under root (as in CI) the game runs in a child
// process that has first given up root for the unprivileged user "nobody". The folder is made in
// the temporary folder, which that user can always reach.
TEST(HostileLevelFiles, AFileWithoutReadPermissionIsRefusedWithCodeFive) {
    const bool asRoot = geteuid() == 0;
    if (asRoot && !canBecomeNobody()) GTEST_SKIP() << "running as root without the right to change user";
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("vaultrun-unreadable-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                             std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                             std::filesystem::perms::others_exec);
    writeFile(folder / "walls1.dat", goodLayer);
    writeFile(folder / "pieces1.dat", goodLayer);
    std::filesystem::permissions(folder / "walls1.dat", std::filesystem::perms::owner_write);
    EXPECT_EXIT({
        if (asRoot && !becomeNobody()) std::_Exit(99);
        playInChild(folder.string());
    }, testing::ExitedWithCode(errorAccessDenied), reportText(errorAccessDenied, 1, 0));
    std::filesystem::remove_all(folder);
}

// /proc/self/mem is a regular file whose first bytes cannot be read: the read itself fails.
TEST(HostileLevelFiles, AReadErrorStopsWithCodeOneHundred) {
    if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem to fail a read";
    const std::string folder = levelFolderWith("read-error", "", goodLayer);
    std::filesystem::remove(folder + "/walls1.dat");
    std::filesystem::create_symlink("/proc/self/mem", folder + "/walls1.dat");
    EXPECT_EQ(runScripted(scriptPastOpening(folder, {})), errorDiskRead);
    EXPECT_NE(stopReport().find("Runtime error 100 at 0001:0000."), std::string::npos) << stopReport();
}

}  // namespace
