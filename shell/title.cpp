// The opening screens: the shield banner fading in line by line, the credits, and the question
// about instructions, which the game can only apologise for until the player answers N.
#include "shell/title.h"

#include <array>
#include <cstdint>

#include "shell/console/console.h"
#include "shell/title_art.h"

namespace {

// Black first, so the line is there but unseen, then brighter at each step.
constexpr std::array fadeColours = {black, darkGrey, lightGrey, white};
constexpr int fadeStepMs = 25;
constexpr int afterTitleMs = 500;

// Each wait of the title sequence takes one key code, whatever it is: the second code of an
// extended key is left for the next wait.
void waitForAnyKey() {
    setTextColor(black);
    writeLineEnd();
    readKey();
}

// Nothing is echoed while the player decides; only Y and N, in either case, answer.
uint8_t readYesOrNo() {
    uint8_t answer = 0;
    do answer = upCase(readKey());
    while (answer != 'Y' && answer != 'N');
    return answer;
}

bool wantsInstructions() {
    clearScreen();
    setTextColor(white);
    writeText("Do you need instructions? [Y/N] ");
    return readYesOrNo() == 'Y';
}

}  // namespace

// Writes the text over its row four times, each write ending with a line end, so the cursor is
// left at column 1 of the next row in white.
void fadeInLine(std::string_view text, int row) {
    for (size_t step = 0; step < fadeColours.size(); ++step) {
        if (step > 0) pauseMs(fadeStepMs);
        setTextColor(fadeColours[step]);
        gotoXY(1, row);
        writeText(text);
        writeLineEnd();
    }
}

// The banner, a key, the credits, a key; the screen is left clear.
void showTitle() {
    for (int row = 1; row <= bannerLineCount; ++row)
        fadeInLine(bannerLines[static_cast<size_t>(row - 1)], row);
    waitForAnyKey();
    clearScreen();
    fadeInLine(creditsRule, 9);
    fadeInLine(firstCreditLine, 10);
    fadeInLine(secondCreditLine, 11);
    fadeInLine(creditsRule, 12);
    waitForAnyKey();
    clearScreen();
    pauseMs(afterTitleMs);
}

// Returns at the first N, leaving the cursor behind the question. Every Y gets the same apology
// and a line to type that is thrown away, then the question again on a clear screen.
void askInstructions() {
    while (wantsInstructions()) {
        writeChar("Y");
        writeLineEnd();
        writeText("Sorry, I haven't done that yet");
        writeLineEnd();
        waitForEnter();
    }
}
