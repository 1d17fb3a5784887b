// Level files held in memory read as the same files in a folder do, byte for byte: the numbers,
// where the reader stops and why, the end of the text at code 26, files longer than the reader's
// buffer, and a file that is not there.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "shell/console/console.h"
#include "shell/console/level_files.h"
#include "support/game_fixture.h"

namespace {

// Every number of the first lines of the file, with where the reader stood, or where it stopped.
std::vector<std::string> readThrough(const LevelSource& source, const std::string& name) {
    std::vector<std::string> seen;
    setLevelSource(source);
    try {
        openForReading("c:\\games\\vaultrun\\" + name);
        for (int line = 0; line < 40; ++line) {
            for (int number = 0; number < 3; ++number) seen.push_back(std::to_string(readNumber()));
            skipRestOfLine();
        }
        seen.push_back("read to " + std::to_string(openFileAddress()));
    } catch (const ProgramStop& stop) {
        seen.push_back("stopped with " + std::to_string(stop.exitCode) + " at " + std::to_string(openFileAddress()));
    }
    resetLevelFiles();
    setLevelSource({});
    return seen;
}

TEST(LevelSource, HeldFilesReadAsTheSameFilesInAFolder) {
    std::string long_;
    for (int line = 0; line < 9000; ++line) long_ += std::to_string(line) + " 2 3 4\r\n";  // past one buffer
    const struct {
        const char* what;
        std::string bytes;
    } files[] = {
        {"numbers", "1 2 3\r\n4 5 6\r\n$ff -7 +8\r\n"},
        {"the end of the text at code 26", "1 2 3\r\n4 \x1a 5 6\r\n7 8 9\r\n"},
        {"no number", "1 2 3\r\n4 x 6\r\n"},
        {"a number too large", "1 99999999999 3\r\n"},
        {"longer than a buffer", long_},
        {"empty", ""},
    };
    for (const auto& file : files) {
        const std::string folder = levelFolderWith("source", file.bytes, "");
        const std::vector<std::string> fromFolder = readThrough({folder, std::nullopt}, "walls1.dat");
        const std::vector<std::string> held = readThrough(heldLevels(file.bytes, ""), "walls1.dat");
        EXPECT_EQ(held, fromFolder) << file.what;
        EXPECT_FALSE(fromFolder.empty()) << file.what;
    }
    const std::string folder = levelFolderWith("missing", "1 2 3\r\n", "");
    std::filesystem::remove(folder + "/pieces1.dat");
    const std::vector<std::string> missing = readThrough({folder, std::nullopt}, "pieces1.dat");
    EXPECT_EQ(readThrough(LevelSource{"", std::map<std::string, std::string>{{"walls1.dat", "1"}}}, "pieces1.dat"), missing);
    EXPECT_EQ(missing, (std::vector<std::string>{"stopped with " + std::to_string(errorFileNotFound) + " at 65536"}));
}

}  // namespace
