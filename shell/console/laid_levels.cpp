// A dungeon made from a seed is played from files like any other: they are laid in a scratch
// folder of the host's temporary folder, named afresh for each run, and taken away after it.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "shell/console/level_files.h"
#include "shell/console/whole_files.h"

namespace {

std::string hexOf(uint32_t value) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", value);
    return digits;
}

}  // namespace

std::string layLevels(const std::string& walls, const std::string& pieces, std::string& problem) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
        problem = "no temporary folder: " + error.message();
        return "";
    }
    std::random_device entropy;
    std::filesystem::path folder;
    for (int tries = 0; tries < 100 && folder.empty(); ++tries) {
        const std::filesystem::path named = base / ("vaultrun-seed-" + hexOf(entropy()));
        if (std::filesystem::create_directory(named, error)) folder = named;
    }
    if (folder.empty()) {
        problem = "cannot make a folder in " + base.string() + (error ? ": " + error.message() : "");
        return "";
    }
    if (!writeWholeFile((folder / "walls1.dat").string(), walls) || !writeWholeFile((folder / "pieces1.dat").string(), pieces)) {
        removeLaidLevels(folder.string());
        problem = "cannot write the level files in " + folder.string();
        return "";
    }
    return folder.string();
}

void removeLaidLevels(const std::string& folder) {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}
