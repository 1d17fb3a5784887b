#!/usr/bin/env python3
"""Live games' figures, measured on the real server over loopback:

    live_bench.py BUILD_FOLDER [POSTGRESQL_URL]

- 1,000 watchers of one game on one server: the time from a piece sent to the last watcher
  receiving it (median and 99th percentile over the pieces; the watchers' own times too), and
  the server's CPU time and memory meanwhile;
- 100 live games of 10 watchers each, their pieces sent side by side: the same times;
- the bytes a watcher receives for a three-minute game, against the bytes the terminal is sent
  for the same game (its replay in a pseudo-terminal, at speed 100).
The watchers come from many addresses of 127.0.0.0/8 (eight at most an address, the server's
bound), with the open files' limit raised to its hard bound. Every loop is bounded in count and
in time. SQLite, and PostgreSQL when a URL is given.
"""
import base64
import http.client
import os
import pty
import re
import resource
import selectors
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

build = sys.argv[1]
postgres = sys.argv[2] if len(sys.argv) > 2 else ""
server_binary = os.path.join(build, "bin", "vaultrun-server")
daily_games = os.path.join(build, "bin", "daily_games")
game_binary = os.path.join(build, "bin", "vaultrun")
TODAY = "2026-03-14"
scratch = tempfile.mkdtemp(prefix="live-bench-")
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))


def game(seconds):
    folder = os.path.join(scratch, f"game-{seconds}")
    subprocess.run([daily_games, TODAY, "1", folder, str(seconds)], check=True, capture_output=True)
    return os.path.join(folder, "game-0.vrr")


def entries(recording):
    """The recording's entries, each with its check, a level's bytes with its line."""
    found, at = [], 0
    while at < len(recording):
        end = recording.index(b"\n", at) + 1
        line = recording[at:end]
        if line.startswith(b"level "):
            end += int(line.split(b" ")[2]) + 11
        found.append(recording[at:end])
        at = end
    return found


def start(database, *options):
    process = subprocess.Popen([server_binary, "--listen", "127.0.0.1:0", "--database", database, "--workers", "2", "--rate", "0",
                                *options], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               env=dict(os.environ, VAULTRUN_TODAY=TODAY), text=True)
    port = int(re.search(r":(\d+)$", process.stdout.readline().strip()).group(1))
    return process, port


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def memory_kib(pid, field="VmRSS"):
    with open(f"/proc/{pid}/status") as status:
        return int(re.search(field + r":\s+(\d+)", status.read()).group(1))


def address(n):
    """The n-th watcher's address: eight an address, from 127.1.0.1 on."""
    slot = n // 8
    return f"127.1.{slot // 250}.{slot % 250 + 1}"


class Watchers:
    """Watchers of games on one selector thread: the moment each event id reached each."""

    def __init__(self, port, games_and_counts):
        self.selector = selectors.DefaultSelector()
        self.heard = {}  # (game, event id) -> the times it reached each watcher
        self.bytes = {}  # socket -> the recording's bytes it received
        self.lock = threading.Lock()
        n = 0
        for game_id, count in games_and_counts:
            for _ in range(count):
                watcher = socket.create_connection(("127.0.0.1", port), timeout=30, source_address=(address(n), 0))
                n += 1
                watcher.sendall(f"GET /api/live/{game_id}/events HTTP/1.1\r\nHost: bench\r\n\r\n".encode())
                watcher.setblocking(False)
                self.bytes[watcher] = 0
                self.selector.register(watcher, selectors.EVENT_READ, [game_id, b"", False])
        self.running = True
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def read(self):
        while self.running:
            for key, _ in self.selector.select(timeout=0.2):
                now = time.monotonic()
                state = key.data
                try:
                    chunk = key.fileobj.recv(1 << 16)
                except BlockingIOError:
                    continue
                if not chunk:
                    self.selector.unregister(key.fileobj)
                    continue
                self.bytes[key.fileobj] += len(chunk)
                state[1] += chunk
                if not state[2]:
                    if b"\r\n\r\n" not in state[1]:
                        continue
                    state[1] = state[1].split(b"\r\n\r\n", 1)[1]
                    state[2] = True
                while b"\n\n" in state[1]:
                    event, state[1] = state[1].split(b"\n\n", 1)
                    match = re.match(rb"id: (\d+)\n", event)
                    if match:
                        with self.lock:
                            self.heard.setdefault((state[0], int(match.group(1))), []).append(now)

    def count_of(self, game_id, event_id):
        with self.lock:
            return len(self.heard.get((game_id, event_id), []))

    def times(self, game_id, event_id):
        with self.lock:
            return list(self.heard.get((game_id, event_id), []))

    def close(self):
        self.running = False
        self.thread.join(timeout=10)
        for watcher in list(self.bytes):
            watcher.close()


class Player:
    """A live game's sender on a kept-alive connection of its own address."""

    def __init__(self, port, recording, source, name):
        self.connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60, source_address=(source, 0))
        self.pieces = entries(recording)
        first = b"".join(self.pieces[:2])
        self.connection.request("POST", "/api/live?name=" + urllib.parse.quote(name), body=first)
        answer = self.connection.getresponse()
        body = answer.read()
        assert answer.status == 201, body
        fields = __import__("json").loads(body)
        self.id, self.token, self.offset, self.next = fields["id"], fields["token"], len(first), 2

    def send_next(self):
        """Sends the next entry; the offset after it, which is its event's id."""
        piece = self.pieces[self.next]
        self.next += 1
        self.connection.request("POST", f"/api/live/{self.id}?offset={self.offset}", body=piece, headers={"Live-Token": self.token})
        answer = self.connection.getresponse()
        answer.read()
        assert answer.status == 200, answer.status
        self.offset += len(piece)
        return self.offset

    def done(self):
        return self.next >= len(self.pieces) - 1  # the end line is left unsent: no replay in the figures


def quantiles(values):
    ordered = sorted(values)
    return statistics.median(ordered), ordered[min(len(ordered) - 1, int(len(ordered) * 0.99))]


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and not condition():
        time.sleep(0.002)
    return condition()


def one_game_many_watchers(database, recording, watchers_count, pieces):
    process, port = start(database, "--watchers", str(watchers_count + 100))
    try:
        player = Player(port, recording, "127.0.0.2", "bench")
        memory_before = memory_kib(process.pid)
        watchers = Watchers(port, [(player.id, watchers_count)])
        # Each watcher first has the bytes so far, as one event with the offset they end at.
        if not wait_for(lambda: watchers.count_of(player.id, player.offset) == watchers_count, 60):
            raise RuntimeError(f"only {watchers.count_of(player.id, player.offset)} watchers came")
        cpu_before = cpu_seconds(process.pid)
        lasts, each = [], []
        sent = 0
        while sent < pieces and not player.done():
            began = time.monotonic()
            event = player.send_next()
            wait_for(lambda: watchers.count_of(player.id, event) == watchers_count, 10)
            times = watchers.times(player.id, event)
            if len(times) == watchers_count:
                lasts.append(max(times) - began)
                each += [t - began for t in times]
            sent += 1
            time.sleep(0.06)  # within the pieces a game may send a second
        cpu = cpu_seconds(process.pid) - cpu_before
        memory = memory_kib(process.pid)
        watchers.close()
        return {"pieces": sent, "complete": len(lasts), "last": quantiles(lasts), "each": quantiles(each), "cpu": cpu,
                "memory_before": memory_before, "memory": memory, "peak": memory_kib(process.pid, "VmHWM")}
    finally:
        process.terminate()
        process.wait(timeout=60)


def many_games(database, recording, games_count, watchers_each, rounds):
    process, port = start(database, "--watchers", str(games_count * watchers_each + 100), "--live-games", str(games_count + 10))
    try:
        players = [Player(port, recording, f"127.2.{n // 200}.{n % 200 + 1}", f"bench {n}") for n in range(games_count)]
        watchers = Watchers(port, [(player.id, watchers_each) for player in players])
        if not wait_for(lambda: all(watchers.count_of(p.id, p.offset) == watchers_each for p in players), 60):
            raise RuntimeError("not every watcher came")
        cpu_before = cpu_seconds(process.pid)
        lasts = []
        results = []
        started = time.monotonic()

        def play(player):
            for _ in range(rounds):
                if player.done():
                    return
                began = time.monotonic()
                event = player.send_next()
                if wait_for(lambda: watchers.count_of(player.id, event) == watchers_each, 10):
                    results.append(max(watchers.times(player.id, event)) - began)
                time.sleep(0.1)

        threads = [threading.Thread(target=play, args=(player,)) for player in players]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(timeout=300)
        seconds = time.monotonic() - started
        lasts = list(results)
        cpu = cpu_seconds(process.pid) - cpu_before
        memory = memory_kib(process.pid)
        watchers.close()
        return {"pieces": len(lasts), "seconds": seconds, "last": quantiles(lasts), "cpu": cpu, "memory": memory,
                "peak": memory_kib(process.pid, "VmHWM")}
    finally:
        process.terminate()
        process.wait(timeout=60)


def screens_bytes(path):
    """What the terminal is sent for the game: its replay at speed 100 in an 80 x 25 pseudo-terminal."""
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update(TERM="xterm-256color", COLUMNS="80", LINES="25")
        os.execv(game_binary, [game_binary, "--replay", path, "--speed", "100"])
    import fcntl
    import struct
    import termios
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    total, deadline = 0, time.monotonic() + 300
    while time.monotonic() < deadline:
        try:
            chunk = os.read(fd, 1 << 16)
        except OSError:
            break
        if not chunk:
            break
        total += len(chunk)
    os.waitpid(pid, 0)
    return total


def watched_bytes(database, recording):
    """What one watcher receives for the whole game, sent entry by entry."""
    process, port = start(database)
    try:
        player = Player(port, recording, "127.0.0.3", "three minutes")
        watchers = Watchers(port, [(player.id, 1)])
        wait_for(lambda: watchers.count_of(player.id, player.offset) == 1, 30)
        while not player.done():
            event = player.send_next()
            wait_for(lambda: watchers.count_of(player.id, event) == 1, 10)
            time.sleep(0.05)
        received = sum(watchers.bytes.values())
        watchers.close()
        return received
    finally:
        process.terminate()
        process.wait(timeout=60)


def ms(seconds):
    return f"{seconds * 1000:.1f} ms"


def main():
    long_game = game(180)
    recording = open(long_game, "rb").read()
    print(f"open files: {hard} (from {soft})")
    databases = [("SQLite", "sqlite:" + os.path.join(scratch, "one.sqlite"))]
    if postgres:
        databases.append(("PostgreSQL", postgres))
    for label, database in databases:
        figures = one_game_many_watchers(database, recording, 1000, 200)
        print(f"{label}: 1,000 watchers of one game, {figures['pieces']} pieces ({figures['complete']} reached all): "
              f"piece to last watcher median {ms(figures['last'][0])}, p99 {ms(figures['last'][1])}; "
              f"to each watcher median {ms(figures['each'][0])}, p99 {ms(figures['each'][1])}; "
              f"server CPU {figures['cpu']:.2f} s, memory {figures['memory_before'] // 1024} MiB before the watchers, "
              f"{figures['memory'] // 1024} MiB with them (peak {figures['peak'] // 1024} MiB)")
        if database.startswith("sqlite:"):
            database = "sqlite:" + os.path.join(scratch, "many.sqlite")
        figures = many_games(database, recording, 100, 10, 30)
        print(f"{label}: 100 live games of 10 watchers, {figures['pieces']} pieces in {figures['seconds']:.1f} s: piece to the "
              f"game's last watcher median {ms(figures['last'][0])}, p99 {ms(figures['last'][1])}; server CPU "
              f"{figures['cpu']:.2f} s, memory {figures['memory'] // 1024} MiB (peak {figures['peak'] // 1024} MiB)")
    received = watched_bytes("sqlite:" + os.path.join(scratch, "three.sqlite"), recording)
    shown = screens_bytes(long_game)
    print(f"a three-minute game ({len(recording)} bytes of recording): a watcher receives {received} bytes; "
          f"the terminal is sent {shown} bytes for its screens ({shown / max(1, received):.1f} times as many)")


main()
