#!/usr/bin/python3
"""The game in a terminal that is not UTF-8: pyte showing a byte a cell, as xterm does under
LANG=C or any terminal set to Latin-1. The game finds it out by its start-up probe and draws every
glyph beyond ASCII as its narrow stand-in: each screen keeps its 80 x 25 layout, cell by cell as
the scripted console draws it with the stand-ins in place, and after the game the hint says how to
get the full picture, on the row below the last screen. pyte does not answer the request for the
synchronized update mode, so the game sends none; taught to answer that it knows it, it gets it.
Nor does pyte answer what colour it kept, so the game draws in the sixteen; taught to answer as
xterm does, it gets the PC's own colours in 24 bits, but where that answer comes only after the
probe the game stays in the sixteen, and no byte of the answer is taken for a key.

Usage: pyte_test.py path/to/vaultrun path/to/scripted_scene path/to/stand_in_screen level-folder [link...]

With a link (a command and its arguments, as tests/e2e/slow_link.py 300), the game runs at its far
end, and all this holds there too.
"""
import os
import pty
import re
import select
import signal
import struct
import subprocess
import sys
import termios
import fcntl
import time

try:
    import pyte
except ImportError:
    print("pyte_test: pyte is not installed (Debian package python3-pyte)", file=sys.stderr)
    sys.exit(1 if os.environ.get("CI") else 77)

vaultrun, scripted_scene, stand_in_screen, level = sys.argv[1:5]
game_command = sys.argv[5:] + [vaultrun]
TIMEOUT = 10.0

# The game's colour numbers of pyte's colour names; bright ones come with bold.
GAME_COLOUR = {"black": 0, "blue": 1, "green": 2, "cyan": 3, "red": 4, "magenta": 5, "brown": 6, "white": 7}
PALETTE = ["000000", "0000aa", "00aa00", "00aaaa", "aa0000", "aa00aa", "aa5500", "aaaaaa",
           "555555", "5555ff", "55ff55", "55ffff", "ff5555", "ff55ff", "ffff55", "ffffff"]


def colour_digit(char):
    if char.fg in GAME_COLOUR:
        return "%x" % (GAME_COLOUR[char.fg] + (8 if char.bold else 0))
    if char.fg.lower() in PALETTE:
        return "%x" % PALETTE.index(char.fg.lower())
    return "?"


class SixteenColourScreen(pyte.Screen):
    """pyte takes the bright colours 90 to 97 for bold ones and leaves bold on after them; as the
    terminals do, the colours 30 to 37 here are the dim ones again."""

    def select_graphic_rendition(self, *attrs, **flags):
        plain = []
        skip = 0
        for attr in attrs:
            plain.append(attr)
            if skip:
                skip -= 1
            elif attr in (38, 48):
                skip = 4
            elif 30 <= attr <= 37:
                plain.append(22)
        super().select_graphic_rendition(*plain, **flags)


# xterm's answers to the two colour questions: it kept both colours.
XTERM_COLOUR_ANSWERS = "\x1bP1$r0;38:2::170:85:0m\x1b\\\x1bP1$r0;38:5:130m\x1b\\"
COLOUR_QUESTION = b"\x1bP$qm\x1b\\"


class Game:
    def __init__(self, knows_synchronized_update=False, colour_answer_delay=None, resized_during_probe=False):
        self.knows_synchronized_update = knows_synchronized_update
        self.resized_during_probe = resized_during_probe  # the window grows before the answers go back
        self.colour_answer_delay = colour_answer_delay  # seconds after the question; None: no answer
        self.colour_answer_due = None
        self.screen = SixteenColourScreen(80, 25)
        self.stream = pyte.ByteStream(self.screen)
        self.stream.use_utf8 = False  # a byte a cell
        self.screen.write_process_input = self.answer
        environment = {k: v for k, v in os.environ.items() if k not in ("STY", "COLORTERM", "VAULTRUN_COLOURS")}
        environment.update(VAULTRUN_LEVELS=level, VAULTRUN_DATA="", LANG="C", LC_ALL="C", TERM="vt220")
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execvpe(game_command[0], game_command, environment)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.exit_code = None
        self.output = b""

    def answer(self, text):
        os.write(self.fd, text.encode("latin-1"))

    def pump(self, seconds):
        if self.colour_answer_due is not None and time.monotonic() >= self.colour_answer_due:
            self.answer(XTERM_COLOUR_ANSWERS)
            self.colour_answer_due = None
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if not ready:
            return
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        if data:
            self.output += data
            if self.resized_during_probe and b"\x1b[?2026$p" in data:
                fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 81, 0, 0))
                time.sleep(0.05)  # the game takes the resize before its probe is answered
            if self.knows_synchronized_update and b"\x1b[?2026$p" in data:
                self.answer("\x1b[?2026;2$y")
            if self.colour_answer_delay == 0 and COLOUR_QUESTION in data:
                self.answer(XTERM_COLOUR_ANSWERS)
            elif self.colour_answer_delay and COLOUR_QUESTION in data:
                self.colour_answer_due = time.monotonic() + self.colour_answer_delay
            self.stream.feed(data)
        elif self.exit_code is None:
            _, status = os.waitpid(self.pid, 0)
            self.exit_code = os.waitstatus_to_exitcode(status)

    def rows(self):
        text = []
        for y in range(25):
            line = self.screen.buffer[y]
            text.append("".join("█" if line[x].reverse and line[x].data == " " else line[x].data for x in range(80)))
        return text

    def differences(self, expected):
        rows = self.rows()
        wrong = []
        for y in range(25):
            if rows[y] != expected[y]:
                wrong.append("row %d shows %r, not %r" % (y + 1, rows[y], expected[y]))
                continue
            for x in range(80):
                if expected[y][x] != " " and colour_digit(self.screen.buffer[y][x]) != expected[25 + y][x]:
                    wrong.append("row %d column %d in colour %s, not %s" %
                                 (y + 1, x + 1, colour_digit(self.screen.buffer[y][x]), expected[25 + y][x]))
                    break
        return wrong

    def wait_for(self, expected, what):
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            self.pump(0.05)
            if not self.differences(expected):
                return True
        fail("the terminal never showed %s:\n  %s" % (what, "\n  ".join(self.differences(expected)[:5])))
        return False

    def colours_sent(self):
        """The kinds of foreground colour the game set after its start-up probe (the last cursor
        position request): "sixteen", "256", "24-bit"."""
        after_probe = self.output[self.output.rfind(b"\x1b[6n") + 4:]
        kinds = set()
        for body in re.findall(rb"\x1b\[([0-9;]*)m", after_probe):
            numbers = [int(n or 0) for n in body.split(b";")]
            at = 0
            while at < len(numbers):
                if numbers[at] in (38, 48):
                    if numbers[at] == 38:
                        kinds.add("256" if numbers[at + 1] == 5 else "24-bit")
                    at += 2 if numbers[at + 1] == 5 else 4
                elif 30 <= numbers[at] <= 37 or 90 <= numbers[at] <= 97:
                    kinds.add("sixteen")
                at += 1
        return " ".join(sorted(kinds))

    def keys(self, text):
        os.write(self.fd, text.encode())

    def wait_for_exit(self):
        deadline = time.monotonic() + TIMEOUT
        while self.exit_code is None and time.monotonic() < deadline:
            self.pump(0.05)
        return self.exit_code


failures = []


def fail(message):
    print("FAIL [pyte]: " + message, file=sys.stderr)
    failures.append(message)


def expected_screen(*keys):
    screen = subprocess.run([scripted_scene, level, *keys], check=True, capture_output=True).stdout
    narrow = subprocess.run([stand_in_screen, "bytes"], input=screen, check=True, capture_output=True).stdout
    return narrow.decode().split("\n")[:50]


# Answered at once, the colour questions give the PC's colours; answered late, the sixteen, and the
# banner stays until a key is typed.
def colours_by_answer():
    game = Game(colour_answer_delay=0)
    game.wait_for(expected_screen(), "the banner, to a terminal that keeps 24-bit colours")
    if game.colours_sent() != "24-bit":
        fail("colours of the kinds %r to a terminal that kept a 24-bit colour" % game.colours_sent())
    game.keys("\x03")
    game.wait_for_exit()
    game = Game(colour_answer_delay=0.5)
    game.wait_for(expected_screen(), "the banner, before the late answer")
    deadline = time.monotonic() + 1.0
    while time.monotonic() < deadline:
        game.pump(0.05)
    if game.colour_answer_due is not None:
        fail("the late answer was never sent")
    if game.differences(expected_screen()):
        fail("the late answer moved the game on from the banner:\n  %s" % "\n  ".join(game.differences(expected_screen())[:3]))
    game.keys("x")
    game.wait_for(expected_screen("x"), "the credits after the late answer and one key")
    if game.colours_sent() != "sixteen":
        fail("colours of the kinds %r after a late answer" % game.colours_sent())
    game.keys("\x03")
    if game.wait_for_exit() != 255:
        fail("Ctrl-C after the late answer did not end the game with 255")


# A window that changes size while the probe waits is repainted at once, still in the plainest
# style: the terminal has not yet said it knows the synchronized update.
def resized_during_probe():
    game = Game(resized_during_probe=True)
    game.wait_for(expected_screen(), "the banner after a resize during the probe")
    if b"\x1b[?2026h" in game.output:
        fail("a repaint during the probe sent the synchronized update mode to a terminal that never said it knows it")
    game.keys("\x03")
    if game.wait_for_exit() != 255:
        fail("Ctrl-C after a resize during the probe did not end the game with 255")


def main():
    game = Game()
    game.wait_for(expected_screen(), "the banner in stand-ins") and game.keys("x")
    game.wait_for(expected_screen("x"), "the credits in stand-ins") and game.keys("x")
    game.wait_for(expected_screen("x", "x"), "the prompt") and game.keys("n")
    game.wait_for(expected_screen("x", "x", "n"), "the play screen in stand-ins") and game.keys("6")
    game.wait_for(expected_screen("x", "x", "n", "6"), "the hero one square east") and game.keys("q")
    code = game.wait_for_exit()
    if code != 0:
        fail("exit code %s, not 0" % code)
    hint = "Vault Run: for the full picture, set this terminal to UTF-8."
    if game.rows()[22].rstrip() != hint:
        fail("row 23 after the game is %r, not the hint" % game.rows()[22])
    if (game.screen.cursor.y, game.screen.cursor.x) != (23, 0):
        fail("the cursor is left at row %d, column %d, not below the hint" %
             (game.screen.cursor.y + 1, game.screen.cursor.x + 1))
    if b"\x1b[?2026h" in game.output or b"\x1b[?2026l" in game.output:
        fail("the game sent the synchronized update mode to a terminal that never said it knows it")
    if game.colours_sent() != "sixteen":
        fail("colours of the kinds %r to a terminal that answered no colour question" % game.colours_sent())
    if game.exit_code is None:
        os.kill(game.pid, signal.SIGKILL)
    game = Game(knows_synchronized_update=True)
    game.wait_for(expected_screen(), "the banner, to a terminal that knows the synchronized update")
    if b"\x1b[?2026h" not in game.output:
        fail("no synchronized update for a terminal that said it knows it")
    game.keys("\x03")
    if game.wait_for_exit() != 255:
        fail("Ctrl-C at the banner did not end the game with 255")
    colours_by_answer()
    resized_during_probe()
    print("pyte: %s" % ("passed" if not failures else "%d failed" % len(failures)))
    return 1 if failures else 0


sys.exit(main())
