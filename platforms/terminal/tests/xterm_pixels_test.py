#!/usr/bin/python3
"""The game's colours as a real xterm draws them: Debian's xterm on a virtual X screen (Xvfb), TERM
plain "xterm" and no COLORTERM, as xterm sets them. xterm keeps the 24-bit colour that the start-up
probe sets and says so, so the game sends the PC's own colours: on the play screen every pixel of
the brown cells (the door in the north wall of tests/e2e/room_level, two squares north of the
start, and the wardrobe) is black or exactly #aa5500 and every pixel of the dark grey ones (the
walls) black or exactly #555555, and no pixel anywhere is xterm's own
yellow #cdcd00 or its grey #7f7f7f, which the sixteen colours would give.

No key can be typed into xterm here, so the game is recorded on a pty first (the banner, the
credits, no instructions, two steps north, a few seconds of play, q) and replayed in xterm, which is photographed
with ImageMagick's import until the play screen shows.

Usage: xterm_pixels_test.py path/to/vaultrun path/to/scripted_scene level-folder picture.png
"""
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

vaultrun, scripted_scene, level, picture = sys.argv[1:5]
TIMEOUT = 20.0
BLACK, BROWN, DARK_GREY = (0, 0, 0), (0xAA, 0x55, 0x00), (0x55, 0x55, 0x55)
PLAY_KEYS = ["8", "8"]
XTERM_OWN = {(0xCD, 0xCD, 0x00): "xterm's yellow #cdcd00", (0x7F, 0x7F, 0x7F): "xterm's grey #7f7f7f"}

missing = [tool for tool in ("Xvfb", "xterm", "import", "xwininfo") if shutil.which(tool) is None]
if missing:
    print("xterm_pixels_test: not installed: %s (Debian packages xvfb, xterm, imagemagick, x11-utils)"
          % " ".join(missing), file=sys.stderr)
    sys.exit(1 if os.environ.get("CI") else 77)


def fail(message):
    print("FAIL [xterm]: " + message, file=sys.stderr)
    sys.exit(1)


def game_environment(**settings):
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("STY", "TMUX", "COLORTERM", "VAULTRUN_COLOURS", "VAULTRUN_LEVELS")}
    environment.update(settings)
    return environment


# --- the recording, made on a pty ---

def record(path):
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(vaultrun, [vaultrun, "--record", path],
                  game_environment(VAULTRUN_LEVELS=level, VAULTRUN_DATA="", TERM="xterm", LANG="C.UTF-8"))
    output = b""

    def read_until(text):
        nonlocal output
        deadline = time.monotonic() + TIMEOUT
        while text not in output:
            if time.monotonic() > deadline:
                fail("the recorded game never showed %r" % text)
            if select.select([fd], [], [], 0.1)[0]:
                output += os.read(fd, 65536)

    # Each key once its screen is drawn: the banner's blocks (after the start-up probe, which no
    # key may answer), the credits, the question; then play.
    for shown, key in (("\u2588", b"x"), ("Dungeon game", b"x"), ("[Y/N]", b"n")):
        read_until(shown.encode())
        os.write(fd, key)
    read_until(b"Hit Pts:")
    # Half a second of play between keys, and four seconds more, for the replay's photographs.
    for key in PLAY_KEYS:
        time.sleep(0.5)
        os.write(fd, key.encode())
    time.sleep(4)  # the play screen, for the photographs
    os.write(fd, b"q")
    _, status = os.waitpid(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        fail("the recorded game ended with %s" % os.waitstatus_to_exitcode(status))


# --- the screen and its pictures ---

def start_x(work):
    """Xvfb on a display it chooses itself; returns the process and the display's name."""
    reader, writer = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(writer), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                              pass_fds=[writer], stderr=open(os.path.join(work, "xvfb.log"), "w"))
    os.close(writer)
    number = b""
    while not number.endswith(b"\n"):
        if not select.select([reader], [], [], TIMEOUT)[0]:
            fail("Xvfb never said which display it took")
        chunk = os.read(reader, 16)
        if not chunk:
            fail("Xvfb ended at start; see its log")
        number += chunk
    return server, ":" + number.decode().strip()


def xterm_geometry(display):
    """The xterm window's place and size on the screen: x, y, width, height."""
    tree = subprocess.run(["xwininfo", "-display", display, "-root", "-children"], capture_output=True, text=True).stdout
    for line in tree.splitlines():
        found = re.search(r'\("xterm" "XTerm"\)\s+(\d+)x(\d+)\S*\s+\+(-?\d+)\+(-?\d+)', line)
        if found:
            width, height, x, y = (int(n) for n in found.groups())
            return x, y, width, height
    return None


def photograph(display, path):
    subprocess.run(["import", "-display", display, "-window", "root", "-depth", "8", path], check=True, capture_output=True)
    return read_ppm(path)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    if fields[0] != b"P6" or fields[3] != b"255":
        fail("%s is no 8-bit PPM" % path)
    width, height = int(fields[1]), int(fields[2])
    pixels = fields[4]
    return width, height, pixels


def pixel(shot, x, y):
    width, _, pixels = shot
    at = 3 * (y * width + x)
    return tuple(pixels[at:at + 3])


def expected_screen():
    screen = subprocess.run([scripted_scene, level, "x", "x", "n", *PLAY_KEYS], check=True, capture_output=True).stdout
    lines = screen.decode().split("\n")
    return lines[:25], lines[25:50]


def cells_of_colour(text, colours, digit):
    return [(row, column) for row in range(25) for column, glyph in enumerate(text[row])
            if glyph != " " and colours[row][column] == digit]


def colours_in_cell(shot, box, row, column):
    x0, y0, width, height = box
    cell_width, cell_height = width // 80, height // 25
    found = set()
    for y in range(y0 + row * cell_height, y0 + (row + 1) * cell_height):
        for x in range(x0 + column * cell_width, x0 + (column + 1) * cell_width):
            found.add(pixel(shot, x, y))
    return found


def check_cells(shot, box, cells, colour, what):
    """Every pixel of these cells black or the colour, and the colour in each."""
    wrong = []
    for row, column in cells:
        found = colours_in_cell(shot, box, row, column)
        if not found <= {BLACK, colour} or colour not in found:
            wrong.append("row %d column %d shows %s" % (row + 1, column + 1,
                                                         " ".join("#%02x%02x%02x" % c for c in sorted(found))))
    return ["%s: %s" % (what, w) for w in wrong[:5]]


def main():
    text, colours = expected_screen()
    brown_cells, grey_cells = cells_of_colour(text, colours, "6"), cells_of_colour(text, colours, "8")
    if "\u2580" * 8 not in text[0] or not grey_cells:
        fail("the play screen of the level shows no door in the north wall, or no wall")
    work = tempfile.mkdtemp()
    server = terminal = None
    try:
        record(os.path.join(work, "game.vrr"))
        server, display = start_x(work)
        exit_file = os.path.join(work, "exit")
        terminal = subprocess.Popen(["xterm", "-hold", "-b", "0", "-w", "0", "-geometry", "80x25+0+0", "-e", "sh", "-c",
                          '"$0" --replay "$1"; echo $? > "$2"', vaultrun, os.path.join(work, "game.vrr"), exit_file],
                         env=game_environment(DISPLAY=display, LANG="C.UTF-8", TERM="xterm"))
        deadline = time.monotonic() + TIMEOUT
        box = None
        while box is None and time.monotonic() < deadline:
            box = xterm_geometry(display)
            time.sleep(0.1)
        if box is None:
            with open(os.path.join(work, "xvfb.log")) as log:
                said = " ".join(log.read().split())[-400:]
            fail("no xterm window came on %s; xterm %s, Xvfb %s; Xvfb's log: %s" % (
                display, "runs" if terminal.poll() is None else "ended with %s" % terminal.returncode,
                "runs" if server.poll() is None else "ended with %s" % server.returncode, said))
        shot_path = os.path.join(work, "shot.ppm")
        problems = ["no photograph taken"]
        # The window's place and size are read again for each photograph, as a window found early
        # may not have its size yet; the last photograph is taken after the replay ended.
        while time.monotonic() < deadline:
            ended = os.path.exists(exit_file)
            box = xterm_geometry(display) or box
            shot = photograph(display, shot_path)
            problems = check_cells(shot, box, brown_cells, BROWN, "a brown cell") + \
                check_cells(shot, box, grey_cells, DARK_GREY, "a dark grey cell")
            if not problems or ended:
                break
            time.sleep(0.2)
        subprocess.run(["import", "-display", display, "-window", "root", picture], capture_output=True)
        if problems:
            fail("the play screen never showed in the PC's colours (the picture is %s):\n  %s"
                 % (picture, "\n  ".join(problems)))
        width, height, pixels = shot
        seen = {tuple(pixels[at:at + 3]) for at in range(0, len(pixels), 3)}
        for colour, name in XTERM_OWN.items():
            if colour in seen:
                fail("the play screen shows %s (the picture is %s)" % (name, picture))
        print("xterm: passed; the play screen is in %s" % picture)
    finally:
        if terminal is not None:
            terminal.terminate()
            terminal.wait()
        if server is not None:
            server.terminate()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)
    return 0


sys.exit(main())
