#!/usr/bin/env python3
"""A slow link between the terminal it runs in and a program, as a player at the far end of a long
SSH connection has: the program runs on a pseudo-terminal of its own, and every read of bytes each
way, and every change of the window's size, goes on only once it has been held for the delay.

Usage: slow_link.py DELAY_MS program [argument...]

The terminal is in raw mode meanwhile, so that every byte passes as it is, and is given back as it
was. Exits as the program did (128 and the number of the signal that ended it).
"""
import collections
import fcntl
import os
import select
import signal
import sys
import termios
import time
import tty

delay = int(sys.argv[1]) / 1000
command = sys.argv[2:]
terminal = sys.stdin.fileno()


def window_size():
    return fcntl.ioctl(terminal, termios.TIOCGWINSZ, bytes(8))


def start_program():
    """The program on a new pseudo-terminal of the terminal's size, its controlling terminal."""
    link, far_end = os.openpty()
    fcntl.ioctl(far_end, termios.TIOCSWINSZ, window_size())
    pid = os.fork()
    if pid == 0:
        os.close(link)
        os.setsid()
        fcntl.ioctl(far_end, termios.TIOCSCTTY, 0)
        for stream in (0, 1, 2):
            os.dup2(far_end, stream)
        os.close(far_end)
        os.execvp(command[0], command)
    os.close(far_end)
    return pid, link


def write_all(fd, data):
    while data:
        data = data[os.write(fd, data):]


def relay(link):
    """Until the program has ended and all it wrote has reached the terminal."""
    wake_read, wake_write = os.pipe()
    os.set_blocking(wake_write, False)
    signal.set_wakeup_fd(wake_write)
    signal.signal(signal.SIGWINCH, lambda *_: None)
    # What is on its way, oldest first, each with the moment it arrives.
    to_program, to_terminal, sizes = collections.deque(), collections.deque(), collections.deque()
    program_open = True
    while True:
        now = time.monotonic()
        while to_program and to_program[0][0] <= now:
            try:
                write_all(link, to_program.popleft()[1])
            except OSError:
                pass  # the program has gone; what it was sent is lost, as on a real link
        while to_terminal and to_terminal[0][0] <= now:
            write_all(sys.stdout.fileno(), to_terminal.popleft()[1])
        while sizes and sizes[0][0] <= now:
            fcntl.ioctl(link, termios.TIOCSWINSZ, sizes.popleft()[1])
        if not program_open and not to_terminal:
            return
        due = [queue[0][0] for queue in (to_program, to_terminal, sizes) if queue]
        watched = [wake_read, terminal] + ([link] if program_open else [])
        ready, _, _ = select.select(watched, [], [], max(0, min(due) - now) if due else None)
        arrives = time.monotonic() + delay
        if wake_read in ready:
            os.read(wake_read, 64)
            sizes.append((arrives, window_size()))
        if terminal in ready:
            try:
                typed = os.read(terminal, 4096)
            except OSError:
                typed = b""
            if not typed:
                return  # the terminal has gone: the program hears of it as the link closes
            to_program.append((arrives, typed))
        if link in ready:
            try:
                data = os.read(link, 65536)
            except OSError:  # the program's side closed
                data = b""
            if data:
                to_terminal.append((arrives, data))
            else:
                program_open = False


def main():
    pid, link = start_program()
    before = termios.tcgetattr(terminal)
    tty.setraw(terminal)
    try:
        relay(link)
    finally:
        termios.tcsetattr(terminal, termios.TCSADRAIN, before)
        os.close(link)
    _, status = os.waitpid(pid, 0)
    code = os.waitstatus_to_exitcode(status)
    return 128 - code if code < 0 else code


sys.exit(main())
