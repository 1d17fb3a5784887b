// Live games on a daily board, from the terminal: a game streamed to the board as it is played,
// the lobby of the games being played there, and one of them watched, replayed by the game's own
// procedures as its recording comes.
#include "shell/live_games.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "shell/board_link.h"
#include "shell/command_line.h"
#include "shell/console/board_keys.h"
#include "shell/console/console.h"
#include "shell/console/day.h"
#include "shell/console/outside_text.h"
#include "shell/console/recording.h"
#include "shell/console/whole_files.h"
#include "shell/hall_of_fame.h"
#include "shell/kept_games.h"
#include "shell/live_text.h"
#include "shell/program.h"

namespace {

// The board's address without a slash at its end, so that the routes can follow it; false with
// why when it is no board's address.
bool boardAddress(const std::string& given, std::string& board) {
    std::string fileName;
    if (!boardKeyFileName(given, fileName)) {
        std::fprintf(stderr, "vaultrun: '%s' is not the address of a board (http:// or https://, a host, a port if any)\n",
                     printable(given).c_str());
        return false;
    }
    board = given;
    while (!board.empty() && board.back() == '/') board.pop_back();
    return true;
}

// The header line that sends the player's key for this board, made on first use.
bool authorizationFor(const std::string& board, std::string& header) {
    std::string path, problem;
    if (!boardHeaderFile(board, path, problem) || !readWholeFile(path, header)) {
        std::fprintf(stderr, "vaultrun: the key for %s: %s\n", printable(board).c_str(),
                     printable(problem.empty() ? "cannot be read" : problem).c_str());
        return false;
    }
    header = header.substr(0, header.find_first_of("\r\n"));
    return true;
}

// What the board made of a game at its end, as a line below its last screen; empty when it said nothing.
std::string endLine(const std::string& end) {
    const std::string state = jsonField(end, "state");
    if (state == "taken") {
        const std::string game = jsonField(end, "game");
        return "Ranked " + jsonField(game, "rank") + " on the board of " + jsonField(game, "day") + ".";
    }
    if (state == "refused") return "Not ranked: " + jsonField(jsonField(end, "answer"), "error");
    if (state == "left") return "Closed as left: " + jsonField(end, "error");
    return "";
}

void sayEnd(const std::string& end) {
    const std::string line = endLine(end);
    if (!line.empty()) std::printf("%s\n", printable(line).c_str());
}

// --- the lobby ---

// The letters that pick a game: q and r are the lobby's own.
constexpr std::string_view pickLetters = "abcdefghijklmnop";

void drawLobby(const std::string& board, const std::vector<LobbyGame>& games, const std::string& problem) {
    clearScreen();
    setTextColor(white);
    writeText("Live games on " + printable(board).substr(0, 60));
    writeLineEnd();
    writeLineEnd();
    setTextColor(lightGrey);
    if (!problem.empty()) writeText(printable(problem).substr(0, 79));
    else if (games.empty()) writeText("No game is being played live there now.");
    for (size_t n = 0; n < games.size() && n < pickLetters.size(); ++n) {
        const LobbyGame& game = games[n];
        gotoXY(1, static_cast<int>(n) + 3);
        setTextColor(yellow);
        writeChar(std::string(1, pickLetters[n]));
        setTextColor(lightGrey);
        writeText("  " + printable(game.name).substr(0, 24));
        gotoXY(30, static_cast<int>(n) + 3);
        writeText(game.dungeon + "  " + game.keys + " keys  " + game.watchers + " watching");
    }
    gotoXY(1, 24);
    writeText("A letter watches that game; r looks again; q or Escape leaves.");
}

// The id of the game picked, or empty when the watcher leaves.
std::string pickGame(const std::string& board, std::vector<LobbyGame>& games) {
    for (;;) {
        std::string json, problem;
        games = fetchLiveLobby(board, json, problem) ? lobbyGames(json) : std::vector<LobbyGame>{};
        drawLobby(board, games, problem);
        for (;;) {
            const uint8_t key = readKey();
            if (key == 'q' || key == 27) return "";
            if (key == 'r') break;
            const size_t n = pickLetters.find(static_cast<char>(key));
            if (n != std::string_view::npos && n < games.size()) return games[n].id;
        }
    }
}

// Today's dungeon shown to a player who has not played it spoils it: true when they choose to play first.
bool playsFirst(const std::string& day) {
    Day today;
    std::string problem;
    if (day.empty() || !::today(today, problem) || dayText(today) != day) return false;
    if (!keepingNothing() && endedGameKept(keptGamesFolder(), dailyDungeonName(today))) return false;
    clearScreen();
    setTextColor(white);
    writeText("Watching shows today's dungeon. Play yours first? [Y/N] ");
    for (;;) {
        const uint8_t answer = upCase(readKey());
        if (answer == 'Y' || answer == 'N') return answer == 'Y';
    }
}

// The day of the game of this id, from the lobby; empty when it is no daily game being played.
std::string dayOf(const std::vector<LobbyGame>& games, const std::string& id) {
    for (const LobbyGame& game : games)
        if (game.id == id) return game.day;
    return "";
}

// The lobby, then the question, on the console; the game's id, or empty when the watcher left or
// plays first.
std::string chooseGame(const std::string& board, std::string id, bool& playFirst) {
    const auto stopped = untilStopped([&] {
        startConsole();
        std::vector<LobbyGame> games;
        if (id.empty()) id = pickGame(board, games);
        else {
            std::string json, problem;
            if (fetchLiveLobby(board, json, problem)) games = lobbyGames(json);
        }
        playFirst = !id.empty() && playsFirst(dayOf(games, id));
    });
    if (stopped) id.clear();
    stopConsole();
    return playFirst ? "" : id;
}

// One game, from its first byte: it catches up as fast as it replays, then follows each key.
int watchGame(const std::string& board, const std::string& id) {
    startWatching(board, id);
    replayLiveNextRun(watchedBytes);
    std::string problem;
    for (;;) {
        finishRun(runProgram(), problem);
        if (!replayRanAheadWrongly()) break;
        replayLiveAgain();
    }
    const std::string end = stopWatching();
    if (!problem.empty()) std::fprintf(stderr, "vaultrun: the live game %s: %s\n", printable(id).c_str(), printable(problem).c_str());
    sayEnd(end);
    return 0;
}

}  // namespace

bool startLivePlay(const LivePlay& live) {
    std::string board, authorization, id, problem;
    if (!boardAddress(live.board, board) || !authorizationFor(board, authorization)) return false;
    streamNextRun(liveBytesWritten);
    if (startLiveGame(board, live.name, authorization, id, problem)) {
        std::printf("Live on %s: vaultrun --watch %s --id %s\n", printable(board).c_str(), printable(board).c_str(), printable(id).c_str());
        return true;
    }
    streamNextRun(nullptr);
    std::fprintf(stderr, "vaultrun: %s: %s\n", printable(board).c_str(), printable(problem).c_str());
    return false;
}

void finishLivePlay() { sayEnd(finishLiveGame()); }

int watchBoard(const std::string& given, const std::string& id, bool& playFirst) {
    std::string board;
    if (!boardAddress(given, board)) return usageErrorExitCode;
    const std::string chosen = chooseGame(board, id, playFirst);
    return chosen.empty() ? 0 : watchGame(board, chosen);
}
