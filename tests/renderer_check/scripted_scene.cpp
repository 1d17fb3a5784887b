// The screen the game leaves after some keys, played on the scripted console, for the tmux tests
// to hold the real game's pane against:
//
//     scripted_scene <level folder> [key...]
//
// Keys: single characters, a key code as "#" and its number (as in "#130", the é of code page 437),
// the arrows up down left right, and break for Ctrl-C, each at once or at a time on the virtual
// clock, as in "break@60000". The screen is printed as screen_text.h
// writes it.
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "renderer_check/screen_text.h"
#include "shell/console/scan_codes.h"
#include "platforms/headless/scripted_device.h"
#include "shell/program.h"

namespace {

const std::map<std::string_view, uint8_t> arrowScanCodes = {
    {"up", scanUp}, {"down", scanDown}, {"left", scanLeft}, {"right", scanRight}};

// A key by its name, at once or, after an "@", when the virtual clock reaches that many ms.
ScriptedKey keyNamed(std::string_view written) {
    const size_t at = written.find('@');
    const std::string_view name = written.substr(0, at);
    ScriptedKey named;
    if (name == "break") named = breakKey();
    else if (const auto scan = arrowScanCodes.find(name); scan != arrowScanCodes.end()) named = extendedKey(scan->second);
    else if (name.size() == 1) named = key(static_cast<uint8_t>(name[0]));
    else if (name.size() > 1 && name[0] == '#') named = key(static_cast<uint8_t>(std::stoi(std::string(name.substr(1)))));
    else throw std::invalid_argument("no such key: " + std::string(name));
    if (at != std::string_view::npos) named.atMs = std::stoll(std::string(written.substr(at + 1)));
    return named;
}

int scene(const std::string& levelFolder, const std::vector<std::string>& keys) {
    Script script;
    script.levelFolder = levelFolder;
    for (const std::string& name : keys) script.keys.push_back(keyNamed(name));
    useScript(std::move(script));
    runProgram();
    std::cout << screenText(consoleScreen());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: scripted_scene <level folder> [key...]\n";
        return 2;
    }
    return scene(argv[1], {argv + 2, argv + argc});
}
