// Which colours to send a terminal. Its name and the environment tell that badly (xterm keeps
// 24-bit colours under TERM=xterm with no COLORTERM, and ssh passes no COLORTERM on), so the
// terminal is asked: a colour is set, and a setting request asks what it kept, once for a 24-bit
// colour and once for one of the 256-colour palette. The player's choice, GNU screen and COLORTERM
// come before the answers; the terminal's name fills in where it answers nothing.
#pragma once

#include <string>
#include <string_view>

#include "escape_codes/frame_builder.h"

// The questions, sent with the rest of the start-up probe. They leave the terminal's own colours
// in force, as they were.
std::string colourQuestions();

// What one answer (a setting report's text) says the terminal kept of the questions: the 24-bit
// colour with the same numbers, the palette's index, or neither (the sixteen).
ColourMode coloursKept(std::string_view setting);

// What the environment says: the player's choice (VAULTRUN_COLOURS), COLORTERM, TERM, and whether
// the game runs inside GNU screen (STY is set).
struct ColourSettings {
    std::string_view chosen;
    std::string_view colourTerm;
    std::string_view term;
    bool inGnuScreen = false;
};

// The colours the frames are to use, given the best that the terminal's answers said it kept.
ColourMode chooseColours(const ColourSettings& settings, ColourMode kept);
