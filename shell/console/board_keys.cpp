// The boards' keys in the data folder's board-keys/ folder. A key is written under a name of its
// own, on the disk, then linked to its board's name without replacing: two first uses at once
// keep one key, and each reads the one kept.
#include "shell/console/board_keys.h"


#include "shell/console/game_folder.h"
#include "shell/console/host_files.h"
#include "shell/console/plain_text.h"
#include "shell/console/whole_files.h"

namespace {

constexpr std::string_view headerStart = "Authorization: Bearer ";
constexpr size_t keyBytes = 32;
constexpr size_t longestHost = 200;  // the file name stays within every file system's 255

bool isHostCharacter(char c) { return isDigit(c) || (lowerCase(c) >= 'a' && lowerCase(c) <= 'z') || c == '-' || c == '.'; }

// "http://" or "https://" in any case: the scheme in lower case, and the rest after it.
bool schemeOf(std::string_view& url, std::string& scheme) {
    for (const std::string_view known : {"http://", "https://"}) {
        if (url.size() < known.size()) continue;
        bool same = true;
        for (size_t n = 0; n < known.size(); ++n) same = same && lowerCase(url[n]) == known[n];
        if (!same) continue;
        scheme = known.substr(0, known.find(':'));
        url.remove_prefix(known.size());
        return true;
    }
    return false;
}

// 1 to 65535, leading zeros allowed; the scheme's own when empty.
bool portOf(std::string_view digits, const std::string& scheme, unsigned& port) {
    port = scheme == "https" ? 443 : 80;
    if (digits.empty()) return true;
    unsigned value = 0;
    for (const char c : digits) {
        if (!isDigit(c)) return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 65535) return false;
    }
    port = value;
    return value != 0;
}

// The key in a kept header line, or empty when the text is no such line.
std::string keyOfHeader(std::string_view text) {
    if (text.substr(0, headerStart.size()) != headerStart) return "";
    std::string_view key = text.substr(headerStart.size());
    if (!key.empty() && key.back() == '\n') key.remove_suffix(1);
    if (!key.empty() && key.back() == '\r') key.remove_suffix(1);
    if (key.size() < shortestPlayerKey || key.size() > longestPlayerKey) return "";
    for (const char c : key)
        if (!isHexDigit(c)) return "";
    return std::string(key);
}

bool newKey(std::string& key) {
    unsigned char bytes[keyBytes];
    if (!hostRandomBytes(bytes, sizeof bytes)) return false;
    static constexpr char digits[] = "0123456789abcdef";
    for (const unsigned char byte : bytes) {
        key += digits[byte >> 4];
        key += digits[byte & 0x0F];
    }
    return true;
}

bool keptAlready(const std::string& path, std::string& problem) {
    if (!keyOfHeader(readWholeFile(path)).empty()) return true;
    problem = path + " holds no key; it is left as it is (move it away to make a new key, and a new name)";
    return false;
}

// The header line of this key written whole to a private file of its own, then linked to its name.
bool keepKey(const std::string& folder, const std::string& path, const std::string& key, std::string& problem) {
    const std::string draft = path + "." + key.substr(0, 8) + ".tmp";
    HostFile file;
    if (!createPrivateHostFile(draft, file, problem)) {
        problem = "cannot write in " + folder + ": " + problem;
        return false;
    }
    const bool written = writeHostFile(file, std::string(headerStart) + key + "\n") && syncHostFile(file);
    closeHostFile(file);
    std::string taken;
    const bool linked = written && renameHostFile(draft, path, false, taken);
    if (!linked) removeHostFile(draft);
    if (linked) return true;
    if (!written) problem = "cannot write " + draft + " whole (is the disk full?)";
    // Another first use of the same board kept its key in between: that one is the key.
    return written && keptAlready(path, problem);
}

bool keepNewKey(const std::string& folder, const std::string& path, std::string& problem) {
    std::string key;
    if (!newKey(key)) {
        problem = "the system gave no random bytes for a key";
        return false;
    }
    return keepKey(folder, path, key, problem);
}

// The board-keys/ folder, made if missing, and the path of the board's file in it; whether the file is there.
bool keyFileOf(std::string_view url, std::string& folder, std::string& path, bool& there, std::string& problem) {
    std::string name;
    if (!boardKeyFileName(url, name)) {
        problem = "not the address of a board (http:// or https://, a host, and a port if any)";
        return false;
    }
    const std::string data = keptGamesFolder();
    if (keepingNothing() || data.empty()) {
        problem = "there is no data folder to keep the board's key in";
        return false;
    }
    folder = hostPathIn(data, std::string(boardKeysFolderName));
    if (!makeHostFolders(folder, problem)) {
        problem = "cannot make " + folder + ": " + problem;
        return false;
    }
    path = hostPathIn(folder, name);
    HostFile found;
    there = openHostFile(path, found) == 0;
    closeHostFile(found);
    return true;
}

}  // namespace

bool boardKeyFileName(std::string_view url, std::string& name) {
    std::string scheme;
    if (!schemeOf(url, scheme)) return false;
    const std::string_view authority = url.substr(0, url.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) return false;
    std::string host;
    char kind = 'n';
    std::string_view rest;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos || close < 2) return false;
        kind = '6';
        for (const char c : authority.substr(1, close - 1)) {
            if (!isHexDigit(c) && c != ':' && c != '.') return false;
            host += c == ':' ? '-' : lowerCase(c);
        }
        rest = authority.substr(close + 1);
    } else {
        const size_t colon = authority.find(':');
        for (const char c : authority.substr(0, colon)) {
            if (!isHostCharacter(c)) return false;
            host += lowerCase(c);
        }
        rest = colon == std::string_view::npos ? std::string_view{} : authority.substr(colon);
    }
    if (host.empty() || host.size() > longestHost || (!rest.empty() && rest.front() != ':')) return false;
    unsigned port = 0;
    if (!portOf(rest.empty() ? rest : rest.substr(1), scheme, port)) return false;
    name = scheme + "_" + kind + host + "_" + std::to_string(port) + ".header";
    return true;
}

bool boardHeaderFile(std::string_view url, std::string& path, std::string& problem) {
    std::string folder;
    bool there = false;
    if (!keyFileOf(url, folder, path, there, problem)) return false;
    return there ? keptAlready(path, problem) : keepNewKey(folder, path, problem);
}

bool boardKey(std::string_view url, std::string& key, std::string& problem) {
    std::string path;
    if (!boardHeaderFile(url, path, problem)) return false;
    key = keyOfHeader(readWholeFile(path));
    return true;
}

bool bringBoardKey(std::string_view url, std::string_view given, std::string& problem) {
    std::string key;
    for (const char c : given) key += lowerCase(c);
    if (keyOfHeader(std::string(headerStart) + key).empty()) {
        problem = "a key is 32 to 128 hexadecimal digits (a board's page and vaultrun --board-key show 64)";
        return false;
    }
    std::string folder, path;
    bool there = false;
    if (!keyFileOf(url, folder, path, there, problem)) return false;
    if (!there) return keepKey(folder, path, key, problem);
    std::string kept;
    for (const char c : keyOfHeader(readWholeFile(path))) kept += lowerCase(c);
    if (kept == key) return true;
    problem = path + " holds another key for this board; it is left as it is (keep it if a name is yours by it, " +
              "and move it away to bring this one)";
    return false;
}
