// The level files on a Windows host, in the place of the POSIX-only hostile file tests: what
// Windows has that is no file on disk (a folder, the nul device, a named pipe) is refused with code
// 5, its errors map to the game's codes, and a file is closed on every way out, since Windows will
// not remove a folder that holds an open file.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/console/console.h"
#include "shell/console/host_files.h"
#include "support/game_fixture.h"

namespace {

const std::string goodLayer = layerFileText(filledLayer(1));

int openResult(const std::string& path) {
    HostFile file;
    const int error = openHostFile(path, file);
    EXPECT_EQ(file.handle >= 0, error == 0) << path;
    closeHostFile(file);
    return error;
}

struct OpenCase {
    const char* what;
    std::string path;
    int error;
};

TEST(WindowsHostFiles, OpensOnlyFilesOnDiskAndMapsWindowsErrors) {
    const std::string folder = scratchFolder("open");
    writeFile(folder + "/walls1.dat", goodLayer);
    std::filesystem::create_directory(folder + "/a-folder");
    const std::string pipeName = "\\\\.\\pipe\\vaultrun-test-" + std::to_string(GetCurrentProcessId());
    const HANDLE pipe = CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const std::vector<OpenCase> cases = {
        {"a file", folder + "/walls1.dat", 0},
        {"a missing file", folder + "/absent.dat", errorFileNotFound},
        {"a missing folder", folder + "/absent/walls1.dat", errorPathNotFound},
        {"a folder", folder + "/a-folder", errorAccessDenied},
        {"the nul device", folder + "/nul", errorAccessDenied},
        {"a named pipe", pipeName, errorAccessDenied},
    };
    for (const OpenCase& c : cases) EXPECT_EQ(openResult(c.path), c.error) << c.what;
    CloseHandle(pipe);
}

TEST(WindowsHostFiles, ReadsAFileToItsEnd) {
    const std::string folder = scratchFolder("read");
    writeFile(folder + "/n.dat", "12345");
    HostFile file;
    ASSERT_EQ(openHostFile(folder + "/n.dat", file), 0);
    char bytes[16];
    EXPECT_EQ(readHostFile(file, bytes, sizeof bytes), 5);
    EXPECT_EQ(std::string(bytes, 5), "12345");
    EXPECT_EQ(readHostFile(file, bytes, sizeof bytes), 0);
    closeHostFile(file);
    closeHostFile(file);  // a second close does nothing
    EXPECT_EQ(file.handle, -1);
    EXPECT_FALSE(hostFolderExists(folder + "/n.dat"));  // a file is no folder
    EXPECT_TRUE(hostFolderExists(folder));
}

// A run-time error stop in the middle of a file, and a game that ends with the file read, leave no
// file open: the folder can be removed at once.
TEST(WindowsHostFiles, EveryWayOutClosesTheLevelFile) {
    for (const std::string& walls : {std::string("1 2 x"), goodLayer}) {
        const std::string folder = levelFolderWith("closed", walls, goodLayer);
        runScripted(scriptPastOpening(folder, {}));
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        EXPECT_FALSE(error) << error.message();
    }
}

// With no folder set the game finds the shipped levels in share\vaultrun beside the program's bin folder.
TEST(WindowsHostFiles, TheShippedLevelsAreFoundBesideTheProgram) {
    EXPECT_TRUE(hostFolderExists(executableFolder() + "/../share/vaultrun")) << executableFolder();
    SetEnvironmentVariableA("VAULTRUN_LEVELS", nullptr);
    _putenv("VAULTRUN_LEVELS=");
    EXPECT_EQ(runScripted(scriptPastOpening("", {})), scriptEndedExitCode);
}

}  // namespace
