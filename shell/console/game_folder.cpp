// The player's data folder and its files. A game is recorded as it goes into a file named
// "playing-" and its start, "playing-20261225-162830-1a2b3c4d.vrr", marked in use while its process
// lives; when it ends the file is on the disk and takes its kept name, the same without "playing-".
// No file is shared by two games, so any number of them may end at once.
#include "shell/console/game_folder.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "shell/console/console.h"
#include "shell/console/host_files.h"
#include "shell/console/plain_text.h"
#include "shell/console/recording.h"
#include "shell/console/whole_files.h"

namespace {

constexpr std::string_view playingPrefix = "playing-";
constexpr std::string_view recordingSuffix = ".vrr";
constexpr std::string_view indexName = "index.txt";
constexpr std::string_view indexDraftPrefix = "index-";  // an index being written, under a name of its own

// Eight lower-case digits, zeros in front included, so the result fits what isKeptName asks for;
// the ninth char holds the terminating null.
std::string randomHex() {
    std::random_device entropy;
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(entropy()));
    return digits;
}

bool allOf(std::string_view text, bool (*keep)(char)) {
    for (const char c : text)
        if (!keep(c)) return false;
    return true;
}


// "20261225-162830-1a2b3c4d.vrr": when it was started, and eight hexadecimal digits of its own.
bool isKeptName(std::string_view name) {
    // The length is tested first, so the fixed positions after it are in range: 8 date digits, a
    // dash, 6 time digits, a dash, 8 hex digits and the 4 of the suffix make 28. Only the shape is
    // checked, so a month of 99 passes.
    return name.size() == 28 && allOf(name.substr(0, 8), isDigit) && name[8] == '-' && allOf(name.substr(9, 6), isDigit) &&
           name[15] == '-' && allOf(name.substr(16, 8), isLowerHexDigit) && name.substr(24) == recordingSuffix;
}

// The order of the tests matters: the index and key folder names are settled before the
// regular-file test, which would otherwise make the key folder foreign.
FolderEntryKind kindOf(const HostEntry& entry, const std::string& path) {
    const std::string_view name = entry.name;
    if (name == indexName || (name.starts_with(indexDraftPrefix) && name.ends_with(".tmp"))) return FolderEntryKind::index;
    if (name == boardKeysFolderName && hostFolderExists(path)) return FolderEntryKind::boardKeys;
    if (!entry.regularFile) return FolderEntryKind::foreign;
    if (isKeptName(name)) return FolderEntryKind::kept;
    if (name.starts_with(playingPrefix) && isKeptName(name.substr(playingPrefix.size())))
        return hostFileLocked(path) ? FolderEntryKind::playing : FolderEntryKind::cutOff;
    return FolderEntryKind::foreign;
}

}  // namespace

std::string keptGamesFolder() {
    const char* chosen = std::getenv("VAULTRUN_DATA");
    return chosen != nullptr ? chosen : hostDataFolder();
}

bool keepingNothing() {
    const char* chosen = std::getenv("VAULTRUN_DATA");
    return chosen != nullptr && chosen[0] == '\0';
}

bool keepNextRun(const std::string& folder, std::string& playingPath, std::string& problem) {
    // keptGamesFolder gives an empty folder when VAULTRUN_DATA is set but empty, and that ends
    // here.
    if (folder.empty()) {
        problem = "there is no folder to keep games in";
        return false;
    }
    if (!makeHostFolders(folder, problem)) {
        problem = "cannot make " + folder + ": " + problem;
        return false;
    }
    const std::string name = std::string(playingPrefix) + hostLocalTime() + "-" + randomHex() + std::string(recordingSuffix);
    playingPath = hostPathIn(folder, name);
    if (recordNextRun(playingPath, problem, true)) return true;
    problem = "cannot write " + playingPath + ": " + problem;
    return false;
}

bool keepFinishedRun(const std::string& playingPath, std::string& keptPath, std::string& problem) {
    if (!recordingWritten(playingPath)) {
        removeHostFile(playingPath);
        problem = "cannot write " + playingPath + " whole (is the disk full?)";
        return false;
    }
    // Counted from the end of the path, so a "playing-" in a folder's name is left alone. The last
    // 36 characters are the prefix (8) and the kept name (28), which is why the path must be one
    // built by keepNextRun.
    const size_t nameAt = playingPath.size() - (28 + playingPrefix.size());
    keptPath = playingPath.substr(0, nameAt) + playingPath.substr(nameAt + playingPrefix.size());
    // Without replacing, a kept game already under that name is not overwritten; on failure the
    // recording stays under its playing name.
    if (renameHostFile(playingPath, keptPath, false, problem)) return true;
    problem = "cannot rename " + playingPath + " to " + keptPath + ": " + problem;
    return false;
}

void dropUnplayedRun(const std::string& playingPath) { removeHostFile(playingPath); }

bool listGameFolder(const std::string& folder, std::vector<FolderEntry>& entries, std::string& problem) {
    // Opening the path tells a folder not made yet, which is an empty list and a success, from one
    // that is there but cannot be used; the latter goes on to listHostFolder for its reason.
    if (!hostFolderExists(folder)) {
        HostFile file;
        if (openHostFile(folder, file) == errorFileNotFound) return true;
        closeHostFile(file);
    }
    std::vector<HostEntry> found;
    if (!listHostFolder(folder, found, problem)) return false;
    for (const HostEntry& entry : found) {
        FolderEntry listed;
        listed.name = entry.name;
        listed.path = hostPathIn(folder, entry.name);
        listed.kind = kindOf(entry, listed.path);
        // The first 15 characters are date, dash and time: "20261225-162830".
        if (listed.kind == FolderEntryKind::kept) listed.playedAt = entry.name.substr(0, 15);
        if (listed.kind == FolderEntryKind::playing || listed.kind == FolderEntryKind::cutOff)
            listed.playedAt = entry.name.substr(playingPrefix.size(), 15);
        entries.push_back(listed);
    }
    return true;
}

std::string readGameIndex(const std::string& folder) { return readWholeFile(hostPathIn(folder, std::string(indexName))); }

bool writeGameIndex(const std::string& folder, const std::string& text) {
    // A random name such as "index-1a2b3c4d.tmp" keeps two writers out of each other's draft, and
    // kindOf counts one left behind as index.
    const std::string draft = hostPathIn(folder, std::string(indexDraftPrefix) + randomHex() + ".tmp");
    HostFile file;
    std::string problem;
    if (!createHostFile(draft, false, file, problem)) return false;
    // Synced before the rename, so the index's name does not pass to bytes that are not yet on the
    // disk.
    const bool written = writeHostFile(file, text) && syncHostFile(file);
    closeHostFile(file);
    if (written && renameHostFile(draft, hostPathIn(folder, std::string(indexName)), true, problem)) return true;
    removeHostFile(draft);
    return false;
}
