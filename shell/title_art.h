// The pictures of the opening screens: the shield banner that fades in at the start and the
// credits that follow it. Banner line r is drawn whole at screen row r, its leading blanks included.
#pragma once

#include <array>
#include <string_view>

constexpr int bannerLineCount = 22;

// A shield holding the title, a sword lying across its lower field above the team's name, and
// a pointed foot; it fills columns 10 to 72.
inline constexpr std::array<std::string_view, bannerLineCount> bannerLines = {
    "         ███████████████████████████████████████████████████████████████",
    "         ██                                                           ██",
    "         ██     ██    ██   ▄████▄   ██    ██  ██        ████████      ██",
    "         ██     ██▄  ▄██  ██▀  ▀██  ██    ██  ██           ██         ██",
    "         ██      ██▄▄██   ████████  ██▄  ▄██  ██           ██         ██",
    "         ██       ▀██▀    ██    ██   ▀████▀   ████████     ██         ██",
    "         ██                                                           ██",
    "         ██               ███████▄  ██    ██  ██▄   ██                ██",
    "         ██               ██▄▄▄▄██  ██    ██  ████▄ ██                ██",
    "         ██               ██▀▀███   ██▄  ▄██  ██ ▀████                ██",
    "         ██               ██   ▀██   ▀████▀   ██   ▀██                ██",
    "         ██                                                           ██",
    "         ██▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄██",
    "         ██                                                           ██",
    "         ██          ▄▄         ██ ▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄      ██",
    "         ██         ████ ██████ ██ █                           █████  ██",
    "         ██          ▀▀         ██ ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀      ██",
    "         ██  █ █ ▄▀▄ █ █ █   ▀█▀   █▀▄ █ █ █▄ █   ▀█▀ ██▀ ▄▀▄ █▄ ▄█   ██",
    "         ██  ▀▄▀ █▀█ █▄█ █▄▄  █    █▀▄ █▄█ █ ▀█    █  █▄▄ █▀█ █ ▀ █   ██",
    "          ▀██▄▄▄▄▄▄                                           ▄▄▄▄▄▄██▀",
    "             ▀▀▀▀▀▀████████▄▄▄▄▄▄▄▄▄▄▄▄   ▄▄▄▄▄▄▄▄▄▄▄▄████████▀▀▀▀▀▀",
    "                           ▀▀▀▀▀▀▀▀▀▀▀▀███▀▀▀▀▀▀▀▀▀▀▀▀",
};

// The credits sit between two rules at rows 9 to 12, the rule spanning columns 23 to 56.
inline constexpr std::string_view creditsRule = "                      ■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■";
inline constexpr std::string_view firstCreditLine = "                             Vault Run version 1.0";
inline constexpr std::string_view secondCreditLine = "                      Dungeon game by the Vault Run team";
