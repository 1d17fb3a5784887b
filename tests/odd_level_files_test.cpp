// Level files that are not what the game expects, made with what every host has: a file in
// place of the folder, empty, random and huge files. Each goes through the program entry and must
// end in its documented exit code or a started game, never a hang. The cases that need a POSIX
// host (FIFOs, devices, links, permissions) are in hostile_files_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "shell/console/console.h"
#include "shell/console/screen_grid.h"
#include "support/game_fixture.h"

namespace {

const std::string goodLayer = layerFileText(filledLayer(1));

// The screen row the run-time error report went to (the cursor stands at the start of the next).
std::string stopReport() { return rowText(consoleScreen().cursorRow - 1); }

std::string reportText(int code, int fileOrdinal, size_t byte) {
    char text[64];
    std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04zX.", code, fileOrdinal, byte);
    return text;
}

TEST(HostileLevelFiles, AFileInPlaceOfTheFolderIsAMissingFolder) {
    const std::string folder = scratchFolder("file-for-folder");
    writeFile(folder + "/levels", goodLayer);
    EXPECT_EQ(runScripted(scriptPastOpening(folder + "/levels", {})), errorPathNotFound);
    EXPECT_NE(stopReport().find("Runtime error 003 at 0001:0000."), std::string::npos) << stopReport();
}

// An empty file is a level of code 0 everywhere: no stop, the game is played until the keys run out.
TEST(HostileLevelFiles, EmptyFilesStartTheGame) {
    const std::string folder = levelFolderWith("empty", "", "");
    EXPECT_EQ(runScripted(scriptPastOpening(folder, {})), scriptEndedExitCode);
    for (int row = 1; row <= screenRows; ++row) EXPECT_EQ(rowText(row).find("Runtime error"), std::string::npos) << row;
}

// Random bytes: the first run of bytes above the space is no number, and the report points at it.
TEST(HostileLevelFiles, RandomBinaryStopsWithCodeOneHundredSixAtItsFirstToken) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        std::mt19937 generator(seed);
        std::string bytes(4096, '\0');
        for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
        size_t firstToken = 0;
        while (static_cast<uint8_t>(bytes[firstToken]) <= ' ') ++firstToken;
        ASSERT_LT(firstToken, bytes.find('\x1a')) << "seed " << seed << " ends its text before any token";
        const std::string folder = levelFolderWith("random", bytes, goodLayer);
        EXPECT_EQ(runScripted(scriptPastOpening(folder, {})), errorInvalidNumber) << "seed " << seed;
        EXPECT_NE(stopReport().find(reportText(errorInvalidNumber, 1, firstToken)), std::string::npos)
            << "seed " << seed << ": " << stopReport();
    }
}

// A sparse wall file: `head`, a hole of zero bytes (blanks to the reader) up to `size`, then `tail`.
std::string sparseLevelFolder(const std::string& name, const std::string& head, uintmax_t size, const std::string& tail) {
    const std::string folder = levelFolderWith(name, head, goodLayer);
    std::filesystem::resize_file(folder + "/walls1.dat", size);
    std::ofstream(folder + "/walls1.dat", std::ios::binary | std::ios::app) << tail;
    return folder;
}

// A well-formed level followed by gigabytes: only the 23 lines are read, so the game starts at once.
TEST(HostileLevelFiles, AHugeFileIsReadOnlyAsFarAsItsTwentyThirdLine) {
    const uintmax_t fiveGigabytes = uintmax_t{5} << 30;
    const std::string folder = sparseLevelFolder("huge", goodLayer, fiveGigabytes, "");
    EXPECT_EQ(runScripted(scriptPastOpening(folder, {})), scriptEndedExitCode) << stopReport();
    std::filesystem::remove_all(folder);  // no gigabytes left behind for a copy of the build tree
}

// Without a carriage return the first skip runs to the end of the file, reading all of it, and
// the rows after the first are 0. 64 MiB is enough to show it; gigabytes take a second or so each.
TEST(HostileLevelFiles, AHugeFileWithoutCarriageReturnsIsReadToItsEnd) {
    std::string firstLine;
    for (int x = 1; x <= 33; ++x) firstLine += "3 ";
    // The "x" at the very end is skipped with the rest of the first line, never read as a number.
    const std::string folder = sparseLevelFolder("huge-no-cr", firstLine + "\n", uintmax_t{64} << 20, "x");
    EXPECT_EQ(runScripted(scriptPastOpening(folder, {})), scriptEndedExitCode) << stopReport();
    std::filesystem::remove_all(folder);
}

}  // namespace
