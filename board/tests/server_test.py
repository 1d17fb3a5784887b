#!/usr/bin/env python3
"""The board's server over HTTP on loopback, one scenario a run:

    server_test.py SCENARIO SERVER DAILY_GAMES SCRATCH [CLUSTER_SCRIPT [VAULTRUN]]

api       games taken with the replay's figures and ranks, the board, recordings as sent, and every
          refusal: damaged (400), another day or dungeon, cut off or not as recorded (422), too
          large (413), names and players' keys (400), a name another key holds (403), a copy of a
          game on the board (409), too many from one address (429); SIGTERM answers what is in flight;
          a database's password in no message
load      200 clients from 50 addresses sending at once, again when told to (Retry-After): nothing
          but 201 or 429, every game taken on the board, the server's memory bounded
crash     kill -9 while games arrive: every game answered 201 is there after a restart, and the
          database passes its own integrity check (SQLite, and PostgreSQL when given)
slow      clients that trickle their bodies are cut off in time (408) and cannot hold the server
shared    two servers on one PostgreSQL give one board, and one name claimed through both at once
          has one holder (VAULTRUN_TEST_POSTGRES)
outage    PostgreSQL stopped: 503 and no crash; started again: the board is back (a cluster of its own)
terminal  a game of vaultrun --daily --record played in tmux, sent with the docs' curl command and
          the player's key of vaultrun --board-header
history   games on several days (the server's day moved): the days, a player's streaks, the feed
          parsed as Atom, every game of a day as JSON lines; a board of the first schema migrated
edges     a table of raw requests at the network's edge: heads and chunk lines too long (431, 414,
          400) with peak memory bounded, framing (411, 400, pipelining, 415), deadlines on heads,
          bodies and idle connections; 8 connections an address; one server a port
health    the SQLite file deleted, read-only, or on a full disk (tmpfs, as root): health 503 and
          why; no start on a file it cannot write (73)
replays   100 of the longest games from one address: another's answered first; 429 and 503 with
          Retry-After; workers killed leave no folders; workers by the cores allowed
proxied   --trust-proxy: players counted by X-Forwarded-For; the log's lines, escaped
reads     40 slow readers of a 100,000-game export, one address looping on costly reads: health and
          games unhurt, memory bounded and given back
addresses 160,000 IPv6 players through the proxy: the address table stays fast; a /64 is one player
connections  256 descriptors: one address's kept-alive connections, and 40 addresses' trickling
          heads past the total, cannot slow another's health nor spin the server
site      --site serves only its own files: no NUL, no '..', no link out; nosniff; the gzip'd copy
          to a client that takes it, with Vary; ETag and 304; a large file sent in pieces, and a
          HEAD that reads none of it
storage   32 games padded to 228 KB from one address, and games under one name from several: those
          past the day's 20 get 429 until midnight UTC, and the database grows by the 20 only
          (SQLite, and PostgreSQL when given)
host      the host's tools on both databases (hide, bar, free, move, list and undo), seen at once
          by a running board; a backup made while it serves, restored; errors in one line; what
          the log tells of each request and game; Retry-After on every 429 and 503; /metrics
          parsed after known traffic, only on --metrics-listen
live, live_limits, live_shared, live_slow: live games (live_test.py)

The games are played on the scripted console by DAILY_GAMES on the daily dungeons of a fixed day
(VAULTRUN_TODAY). Every loop is bounded in count and in time. Exit 77: skipped (no PostgreSQL),
except under CI, where that fails.
"""
import atexit
import gzip
import hashlib
import http.client
import json
import os
import re
import resource
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import threading
import time
import urllib.parse

from checks import check, failures, skip
import live_test

TODAY = "2026-03-14"
YESTERDAY = "2026-03-13"
DAY_BEFORE = "2026-03-12"

scenario, server_binary, daily_games, scratch = sys.argv[1:5]
cluster_script = sys.argv[5] if len(sys.argv) > 5 else ""
game_binary = sys.argv[6] if len(sys.argv) > 6 else ""
# Made afresh: games played by an older build could be of other dungeons.
shutil.rmtree(scratch, ignore_errors=True)
os.makedirs(scratch)


# --- games ---

def games_of(day, count, seconds=60):
    """The recordings of COUNT games of that day's daily dungeon, with the figures each gave."""
    folder = os.path.join(scratch, f"games-{day}-{count}-{seconds}")
    if not os.path.exists(os.path.join(folder, "games.tsv")):  # played once a run
        subprocess.run([daily_games, day, str(count), folder, str(seconds)], check=True, timeout=120)
    games = []
    with open(os.path.join(folder, "games.tsv")) as manifest:
        for line in manifest:
            name, gold, fights, turns, outcome = line.rstrip("\n").split("\t")
            with open(os.path.join(folder, name), "rb") as recording:
                games.append({"body": recording.read(), "gold": int(gold), "fights": int(fights),
                              "turns": int(turns), "outcome": outcome})
    return games


def fnv(hash_value, data):
    for byte in data:
        hash_value = ((hash_value ^ byte) * 16777619) & 0xFFFFFFFF
    return hash_value


ENTRY = re.compile(rb" #[0-9a-f]{8}\n")


def entries_of(recording):
    """A recording as its entries' bodies (level bytes are an entry of their own)."""
    entries, at = [], 0
    while at < len(recording):
        if entries and entries[-1].startswith(b"level "):
            length = int(entries[-1].split(b" ")[2])
            entries.append(recording[at:at + length])
            at += length + 11
            continue
        mark = ENTRY.search(recording, at)
        entries.append(recording[at:mark.start()])
        at = mark.end()
    return entries


def rechecked(entries):
    """Entries written back as a recording, each with its check made anew: a file the reader takes."""
    text, hash_value = b"", 2166136261
    for entry in entries:
        part = entry + b" "
        hash_value = fnv(hash_value, part)
        check = b"#%08x\n" % hash_value
        hash_value = fnv(hash_value, check)
        text += part + check
    return text


# --- the server ---

class Server:
    """games_a_day: the server's --games-a-day; by default none is kept from being taken, as the
    scenarios send many games from loopback, and None leaves the server's own default. wrapper: a
    command the server is run under (another user's, say). descriptors: the soft limit of open
    files it runs with (ulimit -n), when given."""

    def __init__(self, database, *options, env=None, games_a_day="0", wrapper=None, descriptors=None):
        self.database, self.wrapper, self.descriptors = database, wrapper or [], descriptors
        self.options = (["--games-a-day", games_a_day] if games_a_day is not None else []) + list(options)
        self.env = {**os.environ, "VAULTRUN_TODAY": TODAY, **(env or {})}
        self.start()

    started = 0
    every = []  # stopped at the end of the run, whatever happened, so that none outlives its test

    def start(self):
        """Its standard error (and its workers') goes to a file, where a sanitizer's report would be."""
        Server.started += 1
        self.log = os.path.join(scratch, f"server-{Server.started}.log")
        with open(self.log, "w") as log:
            self.process = subprocess.Popen(
                [*self.wrapper, server_binary, "--listen", "127.0.0.1:0", "--database", self.database, "--workers", "2", *self.options],
                stdout=subprocess.PIPE, stderr=log, env=self.env, text=True, preexec_fn=self.limit_descriptors)
        Server.every.append(self.process)
        line = self.process.stdout.readline()
        match = re.search(r"listening on 127\.0\.0\.1:(\d+)", line)
        if not match:
            raise RuntimeError("the server did not start: " + line + open(self.log).read())
        self.port = int(match.group(1))

    def limit_descriptors(self):
        if self.descriptors:
            resource.setrlimit(resource.RLIMIT_NOFILE, (self.descriptors, resource.getrlimit(resource.RLIMIT_NOFILE)[1]))

    def cpu_seconds(self):
        """The user and system time the server has used, its workers' not counted."""
        with open(f"/proc/{self.process.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def exchange(self, method, path, body=None, timeout=60, headers=None, source="127.0.0.1"):
        """The status, the fields and the body of the answer, sent from that loopback address."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout, source_address=(source, 0))
        try:
            connection.request(method, path, body=body, headers=headers or {})
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def request(self, method, path, body=None, timeout=60, headers=None, source="127.0.0.1"):
        status, _, answer = self.exchange(method, path, body, timeout, headers, source)
        return status, answer

    def send(self, game_body, name="player", key=None, source="127.0.0.1", headers=None):
        if key:
            headers = dict(headers or {}, Authorization=key if key.startswith("Bearer") else "Bearer " + key)
        status, answer = self.request("POST", "/api/games?name=" + urllib.parse.quote(name), game_body, source=source, headers=headers)
        return status, json.loads(answer)

    def board(self, day=TODAY, start=1):
        status, answer = self.request("GET", f"/api/board/{day}?from={start}")
        return status, json.loads(answer)

    def whole_board(self, day=TODAY):
        entries = []
        for _ in range(1000):
            status, page = self.board(day, len(entries) + 1)
            if status != 200 or not page:
                break
            entries += page
        return entries

    def memory_kib(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            return int(re.search(r"VmRSS:\s+(\d+)", status.read()).group(1))

    def stop(self, how=signal.SIGTERM):
        self.process.send_signal(how)
        code = self.process.wait(timeout=30)
        self.process.stdout.close()
        written = open(self.log).read()
        check("Sanitizer" not in written and "runtime error" not in written, f"the server's report: {written[:2000]}")
        return code


@atexit.register
def stop_every_server():
    for process in Server.every:
        if process.poll() is None:
            process.kill()
            process.wait(timeout=30)


def sqlite_database(name):
    path = os.path.join(scratch, name + ".sqlite")
    for suffix in ("", "-wal", "-shm"):
        if os.path.exists(path + suffix):
            os.remove(path + suffix)
    return path


def postgres_database(name, server_url=None):
    server_url = server_url or os.environ.get("VAULTRUN_TEST_POSTGRES", "")
    if not server_url:
        return ""
    database = f"{name}_{os.getpid()}"
    for sql in (f"DROP DATABASE IF EXISTS {database}", f"CREATE DATABASE {database}"):
        subprocess.run(["psql", server_url, "-qc", sql], check=True, capture_output=True, timeout=60)
    return server_url.rsplit("/", 1)[0] + "/" + database


# --- the scenarios ---

drain_seconds = 1.5  # a little more than the server takes to drop what a refused client still sends


def health_within(server, status, seconds):
    """Whether /api/health answers that status within so many seconds (its probe is cached a second)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if server.request("GET", "/api/health")[0] == status:
            return True
        time.sleep(0.2)
    return False


def refusal(server, body, status, words, name="player", key=None):
    got, answer = server.send(body, name, key)
    check(got == status and words in answer.get("error", ""), f"{words!r}: {got} {answer}")


def command_line():
    """Arguments refused with 2, a database that cannot be had with 1, each with one line."""
    for arguments, code, words in ((["--bogus"], 2, "unexpected argument '--bogus'"),
                                   (["--listen", "nowhere"], 2, "unexpected argument '--listen'"),
                                   (["--database", "mysql://x"], 1, "the database mysql://x")):
        done = subprocess.run([server_binary, *arguments], capture_output=True, text=True, timeout=30)
        check(done.returncode == code and words in done.stderr, f"{arguments}: {done.returncode} {done.stderr!r}")
    # A database that does not answer is one line, and its password is not in it (port 1: none listens).
    for url, shown in (("postgresql://board:S3cretPass@127.0.0.1:1/vaultrun", "postgresql://board:***@127.0.0.1:1/vaultrun"),
                       ("postgresql://board@127.0.0.1:1/vaultrun?password=S3cretPass", "?password=***")):
        done = subprocess.run([server_binary, "--database", url], capture_output=True, text=True, timeout=30)
        check(done.returncode == 1 and shown in done.stderr and "S3cretPass" not in done.stderr and done.stderr.count("\n") == 1,
              f"{url}: {done.returncode} {done.stderr!r}")
    done = subprocess.run([server_binary, "--listen", "127.0.0.1:0"], capture_output=True, text=True, timeout=30,
                          env=dict(os.environ, VAULTRUN_TODAY="2026-02-30"))
    check(done.returncode == 1 and "VAULTRUN_TODAY" in done.stderr, f"no such day as today: {done.stderr!r}")
    done = subprocess.run([server_binary, "--help"], capture_output=True, text=True, timeout=30)
    check(done.returncode == 0 and "--database URL" in done.stdout, "--help")


def api():
    command_line()
    site = os.path.join(scratch, "site")
    os.makedirs(site, exist_ok=True)
    with open(os.path.join(site, "index.html"), "w") as page:
        page.write("<title>the page</title>")
    server = Server("sqlite:" + sqlite_database("api"), "--site", site, "--rate", "200")  # its own case below
    check(server.request("GET", "/api/health")[0] == 200, "health answers 200")
    check(server.request("GET", "/") == (200, b"<title>the page</title>"), "the site served at /")
    games = games_of(TODAY, 6)
    taken = []
    for number, game in enumerate(games):
        status, answer = server.send(game["body"], f"player {number}")
        check(status == 201, f"game {number} taken: {status} {answer}")
        figures = {key: answer.get(key) for key in ("gold", "fights", "turns", "outcome", "day")}
        check(figures == {"gold": game["gold"], "fights": game["fights"], "turns": game["turns"],
                          "outcome": game["outcome"], "day": TODAY}, f"game {number}: the replay's figures, {answer}")
        taken.append(answer)
    status, board = server.board()
    check(status == 200 and len(board) == len(games), f"the board holds every game: {board}")
    order = [(-e["gold"], e["outcome"] == "lost", e["turns"], e["id"]) for e in board]
    check(order == sorted(order), "the board is in the hall of fame's order")
    check([e["rank"] for e in board] == list(range(1, len(board) + 1)), "ranks 1, 2, ...")
    check(board[0]["rank"] == 1 and set(board[0]) == {"rank", "id", "name", "gold", "fights", "turns", "outcome", "at"},
          f"an entry's fields: {board[0]}")
    last = taken[-1]
    check([e["id"] for e in board].index(last["id"]) + 1 == last["rank"], "the last game's rank is its place")
    for answer, game in zip(taken, games):
        check(server.request("GET", f"/api/games/{answer['id']}.vrr") == (200, game["body"]), "the recording as sent")
    check(server.request("GET", "/api/games/999999.vrr")[0] == 404, "no such game: 404")

    yesterday = games_of(YESTERDAY, 1)[0]
    status, answer = server.send(yesterday["body"])
    check(status == 201 and answer["day"] == YESTERDAY, f"yesterday's game taken on its day: {answer}")
    check(len(server.board(YESTERDAY)[1]) == 1, "yesterday's board")
    refusal(server, games_of(DAY_BEFORE, 1)[0]["body"], 422, "is not that of today's daily dungeon")

    body = games[0]["body"]
    damaged = bytearray(body)
    damaged[len(body) // 2] ^= 1
    refusal(server, bytes(damaged), 400, "changed or damaged")
    refusal(server, b"hello", 400, "not a Vault Run recording")
    entries = entries_of(body)
    check(rechecked(entries) == body, "the test's writer makes the file the game wrote")
    other_pieces = [e.replace(b" 99 ", b" 1  ") if i > 0 and entries[i - 1].startswith(b"level pieces1.dat") else e
                    for i, e in enumerate(entries)]
    other_pieces = [b"level pieces1.dat %d" % len(other_pieces[i + 1]) if e.startswith(b"level pieces1.dat") else e
                    for i, e in enumerate(other_pieces)]
    refusal(server, rechecked(other_pieces), 422, "levels are not the daily dungeon of " + TODAY)
    yesterdays_seed = [b"seed 20260313" if e.startswith(b"seed ") else e for e in entries]
    refusal(server, rechecked(yesterdays_seed), 422, "levels are not the daily dungeon of " + YESTERDAY)
    refusal(server, rechecked(entries[:-1]), 422, "cut off")
    ended_otherwise = entries[:-1] + [b"end 255" if entries[-1] != b"end 255" else b"end 0"]
    refusal(server, rechecked(ended_otherwise), 422, "went another way than its recording")
    without_last_keys = [e for e in entries if not e.startswith(b"key")][:-1] + [entries[-1]]
    refusal(server, rechecked(without_last_keys), 422, "went another way than its recording")
    refusal(server, body + b"x" * (256 * 1024), 413, "larger than 256 KiB")
    form = b"--b\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\n" + body + b"\r\n--b--\r\n"
    status, answer = server.request("POST", "/api/games?name=form", form, headers={"Content-Type": "multipart/form-data; boundary=b"})
    check(status == 415, f"a form in place of the recording: {status} {answer}")
    head = [e for e in entries if not e.startswith((b"key", b"break", b"end"))]
    refusal(server, rechecked(head + [b"break 5"] * 10_001 + [b"end 255"]), 422, "(10000 keys)")
    refusal(server, rechecked(head + [b"key 200001 54 0", b"end 0"]), 422, "(200000 steps)")

    for name in ("", "x" * 25, "tab\there", "\x7f", "\u202e", "Ann\u202eeoJ", "\u200b", "A\ufeff", "line\u2028two", "\uffff",
                 " ", "   ", "\u3000\u00a0"):
        refusal(server, body, 400, "1 to 24 printable characters", name)
    more = games_of(TODAY, 12)[len(games):]  # games not sent yet
    hostile = "'); DROP TABLE games; --"
    status, answer = server.send(more[0]["body"], hostile)
    check(status == 201, "a name that ends a statement is taken")
    check(any(e["name"] == hostile for e in server.whole_board()), "and shown as it was typed")
    copies(server)
    claims(server, more[1:])
    look_alikes(server, more[5]["body"])
    status, answer = server.request("GET", "/api/board/2026-02-30")
    check(status == 400, "no such day: 400")
    check(server.stop() == 0, "SIGTERM: the server ends with 0")
    check(KEY.lower() not in open(server.log).read().lower(), "no key in the server's log")

    limited = Server("sqlite:" + sqlite_database("api-rate"), "--rate", "3")
    answers = [limited.send(game["body"])[0] for game in games[:4]]
    check(answers == [201, 201, 201, 429], f"the fourth game of a minute from one address: {answers}")
    limited.stop()
    worker_killed(body)
    for how in (signal.SIGTERM, signal.SIGHUP):
        in_flight_answered(Server("sqlite:" + sqlite_database(f"api-in-flight-{how.name}")), body, how)


def copies(server):
    """The best game that quit, fetched and sent again under another name, as it is and with a key
    after its q that the replay never reads: each is told the game already there, and neither is
    kept."""
    before = server.whole_board()
    leader = next(e for e in before if e["outcome"] == "quit")
    status, recording = server.request("GET", f"/api/games/{leader['id']}.vrr")
    entries = entries_of(recording)
    last = max(i for i, e in enumerate(entries) if e.startswith((b"key ", b"break ")))
    quit_step = int(entries[last].split(b" ")[1])
    after_q = entries[:last + 1] + [b"key %d 54 0" % quit_step] + entries[last + 1:]
    for what, body in (("as fetched", recording), ("with a key after q", rechecked(after_q))):
        status, answer = server.send(body, "copycat", KEY)
        check(status == 409 and answer == {"error": answer.get("error"), "id": leader["id"], "rank": leader["rank"]}
              and "already" in answer.get("error", ""), f"a copy {what}: {status} {answer}")
    check(server.whole_board() == before, "no copy kept")


KEY = "0123456789abcdef0123456789ABCDEF"


def claims(server, games):
    """A name sent with a key is that key's; with another key or none it is refused 403, and a
    malformed key 400. A name never claimed is anyone's."""
    other_key = "f" * 64
    for key in ("Bearer 0123", "Basic " + KEY, "Bearer " + KEY + "x", "Bearer " + "a" * 129):
        refusal(server, games[0]["body"], 400, "Authorization: Bearer", "Ann", key)
    rows = ((games[0], "Ann", None, 201), (games[1], "Ann", KEY, 201), (games[2], "Ann", other_key, 403),
            (games[3], "Ann", None, 403), (games[2], "Ann", KEY.lower(), 201), (games[3], "Bob", other_key, 201),
            (games[4], "Bob", KEY, 403))
    for game, name, key, wanted in rows:
        status, answer = server.send(game["body"], name, key)
        check(status == wanted and (wanted != 403 or answer.get("error") == "this name is taken"),
              f"{name} with {key}: {status} {answer}, not {wanted}")


def look_alikes(server, body):
    """Once Ann is claimed (claims above): names that hide a character or a space are refused 400,
    and those that look like Ann 403, under another key or none; the composed José claimed, its
    decomposed spelling is the same name. A look-alike's page is not Ann's. The body is a game
    the board has not kept (claims had it refused)."""
    marks = "\u0301" * 24
    for name in ("Ann\ufe0f", "Ann\u034f", "Ann\u180b", "Ann\U000e0100", "Ann\u3164", "Ann\u115f", "Ann\uffa0", "Ann\u2800",
                 "Ann ", " Ann", "Ann\u00a0", "Ann\u3000", "\u3164", "\u2800\u2800", marks):
        refusal(server, body, 400, "1 to 24 printable characters", name)
    for name in ("\u0410nn", "\u0391nn", "\uff21\uff4e\uff4e", "ann"):
        for key in (None, "e" * 64):
            status, answer = server.send(body, name, key)
            check(status == 403 and answer.get("error") == "this name is taken", f"{name!r} with {key}: {status} {answer}")
    check(server.send(body, "Jos\u00e9", KEY)[0] == 201, "the composed José claimed")
    status, answer = server.send(body, "Jose\u0301", None)
    check(status == 403, f"the decomposed José is the same name: {status} {answer}")
    check(server.request("GET", "/api/players?name=Ann")[0] == 200, "Ann's page")
    check(server.request("GET", "/api/players?name=ann")[0] == 404, "ann's is no page of Ann's")
    status, page = server.request("GET", "/api/players?name=" + urllib.parse.quote("Jose\u0301"))
    check(status == 200 and json.loads(page)["name"] == "Jos\u00e9", f"the page of José, asked decomposed: {status} {page}")


def workers_of(server):
    children = set()
    for task in os.listdir(f"/proc/{server.process.pid}/task"):
        with open(f"/proc/{server.process.pid}/task/{task}/children") as listed:
            children |= {int(pid) for pid in listed.read().split()}
    return children


def worker_killed(body):
    """A replay worker killed from outside is replaced, and the game it would have judged is taken.
    A recording whose first line is 70,000 characters long is damaged (400), in a short answer,
    and costs no worker."""
    server = Server("sqlite:" + sqlite_database("api-workers"))
    workers = workers_of(server)
    check(len(workers) == 2, f"two replay workers: {workers}")
    other_version = rechecked([b"game " + b"v" * 70_000 if e.startswith(b"game ") else e for e in entries_of(body)])
    for damaged in (b"vaultrun-recording " + b"9" * 70_000 + b"\n", other_version):
        status, answer = server.request("POST", "/api/games?name=long", damaged)
        check(status == 400 and len(answer) < 400, f"a recording of one long line: {status}, {len(answer)} bytes")
    check(workers_of(server) == workers, "and the workers that read it are the same")
    for pid in workers:
        os.kill(pid, signal.SIGKILL)
    time.sleep(0.2)
    status, answer = server.send(body, "after the kill")
    check(status == 201, f"a game taken after its workers were killed: {status} {answer}")
    check(len(workers_of(server) - workers) >= 1, "a fresh worker in the place of one killed")
    server.stop()


def in_flight_answered(server, body, how):
    """SIGTERM or SIGHUP while a game's body is on its way: that game is still answered, then the
    server ends."""
    connection = socket.create_connection(("127.0.0.1", server.port), timeout=30)
    connection.sendall(b"POST /api/games?name=late HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n\r\n" % len(body))
    connection.sendall(body[:100])
    time.sleep(0.3)
    server.process.send_signal(how)
    time.sleep(0.3)
    connection.sendall(body[100:])
    answer = connection.recv(65536)
    connection.close()
    check(answer.startswith(b"HTTP/1.1 201"), f"{how.name}: the game in flight taken: {answer[:40]}")
    check(server.process.wait(timeout=30) == 0, f"{how.name}: the server then ends with 0")


def send_retrying(server, body, name, source, deadline):
    """A game sent again while the board says to within a second (Retry-After: 1, its workers
    busy), until the deadline; the last answer. A longer wait (the address's share of the minute
    spent) is taken as the answer."""
    for _ in range(200):
        status, fields, answer = server.exchange("POST", "/api/games?name=" + urllib.parse.quote(name), body, source=source)
        if float(fields.get("Retry-After", "0")) != 1 or time.monotonic() > deadline:
            return status, json.loads(answer)
        time.sleep(float(fields["Retry-After"]) * 0.2)
    return status, json.loads(answer)


def send_all(server, games, names, results, deadline):
    """Each game sent by a client of its own, all at once, four clients an address as players
    behind one home router would be; each answer kept."""
    start = threading.Barrier(len(games))

    def client(number):
        start.wait(timeout=30)
        try:
            results[number] = send_retrying(server, games[number]["body"], names[number], f"127.0.1.{number // 4 + 1}", deadline)
        except Exception as error:  # a refused connection or a timeout is an answer too
            results[number] = (0, {"error": str(error)})

    threads = [threading.Thread(target=client, args=(n,)) for n in range(len(games))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout=max(1, deadline - time.monotonic()))
    return all(not thread.is_alive() for thread in threads)


def memory_measured():
    """The server's environment where its memory is measured. Under the address sanitizer freed
    memory is held back in its quarantine, which is kept small here, and each thread gets fake
    stacks of several MB to catch uses after return, which are left out here, so that the server's
    own growth shows."""
    sanitizer = os.environ.get("ASAN_OPTIONS")
    return {"ASAN_OPTIONS": sanitizer + ":quarantine_size_mb=4:thread_local_quarantine_size_kb=64:detect_stack_use_after_return=0"} \
        if sanitizer else None


def load():
    clients = 200
    games = games_of(TODAY, 2 * clients, 20)  # a round each: a game sent twice is a copy
    # 50 addresses send 8 games each against their share of 6 a minute: some are refused 429 by
    # it; those refused only while the workers are busy (Retry-After) are sent again.
    server = Server("sqlite:" + sqlite_database("load"), "--rate", "6", env=memory_measured())
    before = server.memory_kib()
    figures, refused = {}, 0
    for round_number in range(2):
        results = [None] * clients
        started = time.monotonic()
        check(send_all(server, games[round_number * clients:(round_number + 1) * clients],
                       [f"c{round_number}-{n}" for n in range(clients)], results, started + 120),
              "every client answered within two minutes")
        seconds = time.monotonic() - started
        statuses = [r[0] for r in results if r]
        others = [r[1] for r in results if r and r[0] not in (201, 429)]
        check(set(statuses) <= {201, 429}, f"no answer but 201 or 429: {sorted(set(statuses))}, such as {others[:3]}")
        taken = {r[1]["id"] for r in results if r and r[0] == 201}
        board_ids = {e["id"] for e in server.whole_board()}
        check(taken <= board_ids, "every game acknowledged is on the board")
        figures[round_number] = (len(taken), seconds, server.memory_kib())
        refused += statuses.count(429)
        print(f"round {round_number}: {len(taken)} taken, {statuses.count(429)} refused 429, "
              f"{len(taken) / seconds:.1f} games/s, {figures[round_number][2]} KiB")
    # 8 games from each address against its share of 6 a minute: about 2 of them refused.
    check(figures[0][0] == clients and 100 - 20 <= refused <= 100 + 20, f"games taken, then 429: {figures}, {refused} refused")
    check(figures[1][2] < before + 64 * 1024, f"memory bounded: {before} KiB, then {figures[1][2]} KiB")
    check(figures[1][2] < figures[0][2] + 16 * 1024, "a second round of 200 clients grows it by little")
    server.stop()


# --- the database's health ---

def health_reason(server):
    status, answer = server.request("GET", "/api/health")
    return status, json.loads(answer).get("error", "")


def health():
    """/api/health says 503, and why, when the SQLite file cannot keep games: deleted, read-only,
    or on a full disk; a game is then refused 503 rather than taken and lost; the error is logged.
    A server refuses to start on a file it cannot write. A board that names its origin tells it."""
    game = games_of(TODAY, 1)[0]["body"]
    named = Server("sqlite:" + sqlite_database("health-origin"), "--board-origin", "https://Board.Example.org/")
    status, answer = named.request("GET", "/api/health")
    check(status == 200 and json.loads(answer) == {"status": "ok", "origin": "https://board.example.org"}, f"the origin named: {answer!r}")
    named.stop()
    path = sqlite_database("health-deleted")
    server = Server("sqlite:" + path)
    status, answer = server.request("GET", "/api/health")
    check(status == 200 and json.loads(answer) == {"status": "ok"}, f"health 200 at first, no origin named: {answer!r}")
    os.remove(path)
    check(health_within(server, 503, 5), "the file deleted: health 503")
    check("deleted" in health_reason(server)[1], f"saying so: {health_reason(server)}")
    check(server.send(game)[0] == 503, "and a game is not taken to be lost")
    server.stop()
    check(re.search(r"^\S+ database error: its file was deleted or replaced$", open(server.log).read(), re.M),
          "the database's error in one line of the log")

    path = sqlite_database("health-read-only")
    server = Server("sqlite:" + path)
    os.chmod(path, 0o444)
    check(health_within(server, 503, 5) and "read-only" in health_reason(server)[1], f"made read-only: {health_reason(server)}")
    server.stop()
    done = subprocess.run([server_binary, "--listen", "127.0.0.1:0", "--database", "sqlite:" + path], capture_output=True, text=True,
                          timeout=30, env=dict(os.environ, VAULTRUN_TODAY=TODAY))
    lines = done.stderr.strip().splitlines()
    check(done.returncode == 73 and len(lines) == 1 and "cannot write the database" in lines[0],
          f"no start on a read-only file: {done.returncode} {done.stderr!r}")
    full_disk(game)


def full_disk(game):
    disk = os.path.join(scratch, "small-disk")
    os.makedirs(disk, exist_ok=True)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", disk], capture_output=True).returncode != 0:
        print("no tmpfs to fill (mount needs root): the full disk's case not run")
        return
    try:
        server = Server("sqlite:" + os.path.join(disk, "board.sqlite"))
        check(server.send(game)[0] == 201, "a game taken on the small disk")
        with open(os.path.join(disk, "filler"), "wb") as filler:
            try:
                for _ in range(8):
                    filler.write(b"\0" * 1024 * 1024)
                    filler.flush()
            except OSError:
                pass
        check(health_within(server, 503, 5) and "full" in health_reason(server)[1], f"the disk full: {health_reason(server)}")
        os.remove(os.path.join(disk, "filler"))
        check(health_within(server, 200, 5), "room again: health 200")
        server.stop()
    finally:
        subprocess.run(["umount", disk], capture_output=True)


# --- the replays: bounded, fair, and leaving no files ---

def longest_game(game):
    """The game's moves, then its quit key at the last step the board takes: the most a replay can
    cost. The moves are the keys before the first Enter of its quitting."""
    entries = entries_of(game)
    first_enter = next(n for n, e in enumerate(entries) if re.fullmatch(rb"key \d+ 13 0", e))
    return rechecked(entries[:first_enter] + [b"key 199999 113 0", b"end 0"])


def replays():
    """While one address sends 100 of the longest games, a game from another is answered before
    them; that address has one game in replay at a time on two workers (429 past it), and at most 4
    games a worker wait (503 and Retry-After past it). A worker killed in a replay leaves nothing in
    the temporary folder. Workers default to the cores the server may use."""
    # Each of the longest games is made of another game's moves: one sent again would be a copy.
    games = [g["body"] for g in games_of(TODAY, 160, 10)]
    game = games[0]
    quitting = [body for body in games[1:] if re.search(rb"key \d+ 13 0 #", body)]  # not broken off
    longest, *others = [longest_game(body) for body in quitting[:116]]
    check(len(others) == 115, f"115 games to flood with: {len(others)}")
    temporary = os.path.join(scratch, "tmp")
    os.makedirs(temporary, exist_ok=True)
    server = Server("sqlite:" + sqlite_database("replays"), "--rate", "0", env={"TMPDIR": temporary})
    status, answer = server.send(longest, "longest")
    check(status == 201, f"the longest game is taken: {status} {answer}")
    flood_answers, flood_lock, sent = [], threading.Lock(), iter(others[:100])

    def flooder():
        for flood_game in sent:
            try:
                status, fields, _ = server.exchange("POST", "/api/games?name=flood", flood_game)
                with flood_lock:
                    flood_answers.append((status, "Retry-After" in fields, time.monotonic()))
            except OSError:
                pass

    flooders = [threading.Thread(target=flooder) for _ in range(7)]
    for thread in flooders:
        thread.start()
    time.sleep(0.5)
    # Counted from its sending: the flood's games taken during the half second before are no wait.
    sending = time.monotonic()
    status, _ = server.send(game, "another", source="127.0.0.2")
    answered = time.monotonic()
    with flood_lock:
        flood_taken_before = sum(1 for s, _, at in flood_answers if s == 201 and sending <= at < answered)
    check(status == 201 and flood_taken_before <= 2, f"the other address answered before the flood's games: {status}, "
                                                     f"{flood_taken_before} of them taken while it waited")
    workers_killed_mid_replay(server, others[100], temporary)
    for thread in flooders:
        thread.join(timeout=120)
    statuses = {s for s, _, _ in flood_answers}
    check(201 in statuses and 429 in statuses, f"the flood: some taken, the rest 429: {statuses}")
    check(all(retry for s, retry, _ in flood_answers if s == 429), "each with Retry-After")
    queue_bounded(server, others[101:115])
    server.stop()
    check(os.listdir(temporary) == [], f"nothing left in the temporary folder: {os.listdir(temporary)}")
    workers_by_affinity()
    no_worker_for_a_while(games[116:119])


def no_worker_for_a_while(games):
    """Workers killed when none can be started (the server out of descriptors for their pipes):
    health 503, games 503 with Retry-After, never 500; once they can be started again, the pool is
    whole again by itself. The requests go on a connection opened before, as no new one can be."""
    server = Server("sqlite:" + sqlite_database("no-worker"), "--rate", "0")
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)

    def asked(method, path, body=None):
        connection.request(method, path, body=body)
        response = connection.getresponse()
        return response.status, dict(response.getheaders()), response.read()

    check(asked("GET", "/api/health")[0] == 200, "health before")
    limits = resource.prlimit(server.process.pid, resource.RLIMIT_NOFILE)
    resource.prlimit(server.process.pid, resource.RLIMIT_NOFILE, (1, limits[1]))
    for pid in workers_of(server):
        os.kill(pid, signal.SIGKILL)
    status, fields, answer = asked("POST", "/api/games?name=none", games[0])
    check(status == 503 and "Retry-After" in fields, f"a game while no worker can be started: {status} {answer[:100]!r}")
    status, fields, answer = asked("GET", "/api/health")
    check(status == 503 and b"no replay worker" in answer, f"health while no worker lives: {status} {answer!r}")
    connection.close()
    resource.prlimit(server.process.pid, resource.RLIMIT_NOFILE, limits)
    check(health_within(server, 200, 15), "health 200 again once workers can be started")
    check(len(workers_of(server)) == 2, f"two workers again: {workers_of(server)}")
    check(server.send(games[1], "back")[0] == 201, "and a game taken")
    server.stop()


def workers_killed_mid_replay(server, longest, temporary):
    """A replay takes some milliseconds: the longest game is sent again and again (each time
    replayed whole) until a worker is seen running, and the workers are killed then."""
    killed = threading.Event()

    def sender():
        for _ in range(500):
            if killed.is_set():
                return
            server.send(longest, "killed", source="127.0.0.3")

    def running(pid):
        try:
            with open(f"/proc/{pid}/stat") as stat:
                return stat.read().rsplit(")", 1)[1].split()[0] == "R"
        except OSError:  # a worker given up meanwhile
            return False

    sending = threading.Thread(target=sender)
    sending.start()
    deadline = time.monotonic() + 30
    while not killed.is_set() and time.monotonic() < deadline:
        if any(running(pid) for pid in workers_of(server)):
            for pid in workers_of(server):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            killed.set()
    check(killed.is_set(), "a worker was seen replaying, and killed in it")
    sending.join(timeout=60)
    time.sleep(0.5)
    check(os.listdir(temporary) == [], f"replays touch no disk, killed or not: {os.listdir(temporary)}")


def queue_bounded(server, games):
    """Two workers: 10 games at most in replay or waiting; 28 addresses at once get some 503. A replay
    takes some milliseconds, so some end while the others come: twice as many as the bound come, each
    game twice (the second a copy, 409, once the first is taken)."""
    results = []

    def one(number):
        status, fields, _ = server.exchange("POST", "/api/games?name=q", games[number % len(games)],
                                            source=f"127.0.4.{number + 1}")
        results.append((status, fields.get("Retry-After")))

    threads = [threading.Thread(target=one, args=(n,)) for n in range(2 * len(games))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout=120)
    busy = [r for r in results if r[0] == 503]
    check(len(busy) >= 4 and all(retry == "1" for _, retry in busy) and {s for s, _ in results} <= {201, 409, 503},
          f"past 4 games a worker: 503 with Retry-After: {sorted(results, key=str)}")


def workers_by_affinity():
    if not shutil.which("taskset"):
        print("no taskset: the workers' default not checked")
        return
    env = dict(os.environ, VAULTRUN_TODAY=TODAY)
    process = subprocess.Popen(["taskset", "-c", "0-2", server_binary, "--listen", "127.0.0.1:0", "--database",
                                "sqlite:" + sqlite_database("affinity")], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                               text=True)
    Server.every.append(process)
    process.stdout.readline()
    children = set()
    for task in os.listdir(f"/proc/{process.pid}/task"):
        with open(f"/proc/{process.pid}/task/{task}/children") as listed:
            children |= set(listed.read().split())
    check(len(children) == 3, f"on 3 cores of the machine's {os.cpu_count()}: {len(children)} workers")
    process.terminate()
    process.wait(timeout=30)


# --- behind a proxy, the log and the site ---

LOG_LINE = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ (\S+) (\S+) (\S+) (\d{3}) (\d+) ms (\d+) bytes$")


def proxied():
    """--trust-proxy: the last X-Forwarded-For entry is the player, only on the proxy's connections;
    the rate and the connections an address count players. Without it the field is ignored. Each
    request is a line of the log, each refused game another with its reason, and nothing a client
    sends puts a control or format character, or a line or paragraph separator, in it."""
    games = [g["body"] for g in games_of(TODAY, 8)]  # each game sent once: a game sent again is a copy
    game = games[0]
    server = Server("sqlite:" + sqlite_database("proxied"), "--rate", "2", "--trust-proxy", "127.0.0.1")
    via = lambda player: {"X-Forwarded-For": f"203.0.113.9, {player}"}
    answers = [server.send(games[n], "ann", headers=via("198.51.100.1"))[0] for n in range(3)]
    check(answers == [201, 201, 429], f"one player behind the proxy has its share: {answers}")
    check(server.send(games[3], "bob", headers=via("198.51.100.2"))[0] == 201, "another player behind it has his own")
    check(server.send(games[4], "cy", headers=via("198.51.100.1"), source="127.0.0.2")[0] == 201,
          "the field is ignored from any other address")
    held = [socket.create_connection(("127.0.0.1", server.port), timeout=30) for _ in range(12)]
    for number, connection in enumerate(held):
        connection.sendall(b"GET /api/health HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: 198.51.100.%d\r\n\r\n" % (number + 10))
    statuses = [answers_in(connection.recv(65536))[0][0] for connection in held]
    check(statuses == [200] * 12, f"the proxy holds more than 8 connections, for players each: {statuses}")
    for connection in held:
        connection.close()
    status, _ = server.request("POST", "/api/games?name=" + urllib.parse.quote("\x1b[2J\r\nforged line"), game, headers=via("198.51.100.3"))
    check(status == 400, f"a name of control characters refused: {status}")
    status, _ = server.request("POST", "/api/games?name=" + urllib.parse.quote("\u202eAnn\u2028forged"), game, headers=via("198.51.100.3"))
    check(status == 400, f"a name that turns the line, or ends it, refused: {status}")
    answer = raw(server.port, b"GET /\xe2\x80\xaeturned\xe2\x80\xa8path HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")[0]
    check(answers_in(answer)[0][0] == 404, f"a path that turns the line: {answer[:100]}")
    server.stop()
    proxy_unset(games[5:8])
    log = open(server.log, encoding="utf-8", errors="strict").read()
    lines = log.splitlines()
    check(not re.search(r"[\x00-\x09\x0b-\x1f\x7f\u202e\u2028\u2029]", log), "no control or format character in the log")
    check(any("\\xe2\\x80\\xaeAnn\\xe2\\x80\\xa8forged" in line for line in lines if " game refused from " in line),
          "U+202E and U+2028 in a name escaped")
    check(any("/\\xe2\\x80\\xaeturned\\xe2\\x80\\xa8path" in line for line in lines), "and in a path")
    requests = [LOG_LINE.match(line) for line in lines if LOG_LINE.match(line)]
    check(any(m.group(1) == "198.51.100.1" and m.group(2) == "POST" and m.group(3) == "/api/games" and m.group(4) == "429"
              for m in requests), "a request's line: its time, the player's address, method, path, status, ms and bytes")
    refused = [line for line in lines if " game refused from " in line]
    check(any("198.51.100.1" in line and "429" in line and "send again in a minute" in line for line in refused),
          f"the refused game's line, with its reason: {refused}")
    check(any("\\x1b[2J\\x0d\\x0aforged line" in line for line in refused), f"its name escaped: {refused}")


def proxy_unset(games):
    server = Server("sqlite:" + sqlite_database("no-proxy"), "--rate", "2")
    answers = [server.send(games[n], "ann", headers={"X-Forwarded-For": f"198.51.100.{n}"})[0] for n in range(3)]
    check(answers == [201, 201, 429], f"without --trust-proxy, forwarded addresses are no players: {answers}")
    server.stop()


def site():
    """Only the site's own files, each with the type of its extension and nosniff: no NUL, no
    '..', no link out of the folder."""
    folder = os.path.join(scratch, "site-folder")
    os.makedirs(os.path.join(folder, "sub"), exist_ok=True)
    outside = os.path.join(scratch, "secret.txt")
    for path, text in ((os.path.join(folder, "index.html"), "<p>page</p>"), (os.path.join(folder, "a.txt"), "text"),
                       (os.path.join(folder, "sub", "b.js"), "let b;"), (outside, "secret")):
        with open(path, "w") as file:
            file.write(text)
    for link, target in (("out.txt", outside), ("sub/up", "..")):
        if not os.path.lexists(os.path.join(folder, link)):
            os.symlink(target, os.path.join(folder, link))
    server = Server("sqlite:" + sqlite_database("site"), "--site", folder, env=memory_measured())
    cases = [
        ("/", 200, "text/html", b"<p>page</p>"),
        ("/a.txt", 200, "text/plain", b"text"),
        ("/sub/b.js", 200, "text/javascript", b"let b;"),
        ("/sub/up/a.txt", 200, "text/plain", b"text"),  # a link that stays inside
        ("/a.txt%00.html", 400, "application/json", None),
        ("/sub/..%2f..%2fsecret.txt", 404, "application/json", None),
        ("/%2e%2e/secret.txt", 404, "application/json", None),
        ("/out.txt", 404, "application/json", None),
        ("/nothing.html", 404, "application/json", None),
        ("/api/health", 200, "application/json", None),
    ]
    for path, status, kind, body in cases:
        got, fields, answer = server.exchange("GET", path)
        check(got == status and fields.get("Content-Type") == kind and (body is None or answer == body),
              f"{path}: {got} {fields.get('Content-Type')} {answer[:40]!r}")
        check(fields.get("X-Content-Type-Options") == "nosniff", f"{path}: nosniff")
    got, fields, answer = server.exchange("HEAD", "/a.txt")
    check(got == 200 and fields.get("Content-Length") == "4" and answer == b"", f"HEAD: the length, no body: {got} {fields}")
    site_copies(server, folder)
    server.stop()


def site_copies(server, folder):
    """Which copy of a file a client gets (the gzip'd one beside it, made when the site is built,
    to one that takes gzip), its ETag and 304; a large file never held whole, and a HEAD reads none
    of it, by the server's own count of bytes read and its peak memory."""
    with open(os.path.join(folder, "sub", "b.js.gz"), "wb") as packed:
        packed.write(gzip.compress(b"let b;"))
    cases = [  # Accept-Encoding, gzip'd
        (None, False), ("gzip", True), ("gzip, deflate, br", True), ("br;q=1.0, GZIP;q=0.5", True), ("x-gzip", True),
        ("*", True), ("gzip;q=0", False), ("identity", False), ("*;q=0", False), ("gzip ; q=0.000, *", False),
    ]
    for accepted, packed in cases:
        got, fields, answer = server.exchange("GET", "/sub/b.js", headers={"Accept-Encoding": accepted} if accepted else {})
        plain = gzip.decompress(answer) if packed and answer[:2] == b"\x1f\x8b" else answer
        check(got == 200 and plain == b"let b;" and (fields.get("Content-Encoding") == "gzip") == packed and
              fields.get("Vary") == "Accept-Encoding" and fields.get("Content-Type") == "text/javascript",
              f"Accept-Encoding {accepted!r}: {got} {fields} {answer[:20]!r}")
    _, plain_fields, _ = server.exchange("GET", "/sub/b.js")
    _, packed_fields, _ = server.exchange("GET", "/sub/b.js", headers={"Accept-Encoding": "gzip"})
    plain_tag, packed_tag = plain_fields.get("ETag", ""), packed_fields.get("ETag", "")
    check(plain_tag.startswith('"') and packed_tag.startswith('"') and plain_tag != packed_tag, f"a tag for each copy: {plain_tag} {packed_tag}")
    for tags, encoding, status in ((plain_tag, None, 304), ("W/" + plain_tag, None, 304), ('"other", ' + plain_tag, None, 304),
                                   ("*", None, 304), (packed_tag, "gzip", 304), (plain_tag, "gzip", 200), ('"other"', None, 200)):
        headers = {"If-None-Match": tags, **({"Accept-Encoding": encoding} if encoding else {})}
        got, fields, answer = server.exchange("GET", "/sub/b.js", headers=headers)
        check(got == status and (status == 200 or (answer == b"" and fields.get("ETag") and "Content-Encoding" not in fields and
                                                    "Content-Length" not in fields)),
              f"If-None-Match {tags} ({encoding}): {got} {fields} {answer!r}")
    # A file of 64 MiB: the server neither reads it for a HEAD nor holds it whole for a GET.
    large = 64 * 1024 * 1024
    with open(os.path.join(folder, "large.wasm"), "wb") as file:
        file.truncate(large)

    def status_of(field):
        with open(f"/proc/{server.process.pid}/status") as status:
            return int(re.search(rf"^{field}:\s+(\d+) kB", status.read(), re.M).group(1)) * 1024

    def bytes_read():
        with open(f"/proc/{server.process.pid}/io") as io:
            return int(re.search(r"^rchar: (\d+)", io.read(), re.M).group(1))
    before = bytes_read()
    got, fields, answer = server.exchange("HEAD", "/large.wasm")
    read = bytes_read() - before
    check(got == 200 and fields.get("Content-Length") == str(large) and answer == b"" and read < 1024 * 1024,
          f"HEAD of a large file: {got} {fields.get('Content-Length')}, {read} bytes read")
    peak = status_of("VmHWM")
    got, fields, answer = server.exchange("GET", "/large.wasm")
    grown = status_of("VmHWM") - peak
    check(got == 200 and len(answer) == large and grown < large // 4, f"GET of a large file: {got} {len(answer)} bytes, peak grew {grown}")


# --- the network's edge: raw requests ---

def raw(port, parts, source="127.0.0.1", pause=0.0, half_close=False, seconds=30):
    """Sends the parts (bytes, or an iterable of them), `pause` seconds apart, while reading what
    comes back, until the server closes or `seconds` pass; what was read, when it ended, and
    whether the server closed."""
    connection = socket.create_connection(("127.0.0.1", port), timeout=seconds, source_address=(source, 0))
    started, answer, closed = time.monotonic(), b"", False

    def sender():
        try:
            for part in ([parts] if isinstance(parts, bytes) else parts):
                connection.sendall(part)
                if pause:
                    time.sleep(pause)
                if time.monotonic() - started > seconds:
                    return
            if half_close:
                connection.shutdown(socket.SHUT_WR)
        except OSError:
            pass  # the server closed: what it said is read below

    thread = threading.Thread(target=sender, daemon=True)
    thread.start()
    try:
        while time.monotonic() - started < seconds:
            connection.settimeout(max(0.1, seconds - (time.monotonic() - started)))
            got = connection.recv(65536)
            if not got:
                closed = True
                break
            answer += got
    except (socket.timeout, ConnectionResetError):
        pass
    ended = time.monotonic() - started
    connection.close()
    return answer, ended, closed


def answers_in(data):
    """The answers in what a connection read: (status, body) each, in order."""
    found = []
    while data.startswith(b"HTTP/1.1 "):
        head, _, rest = data.partition(b"\r\n\r\n")
        length = int(re.search(rb"(?i)content-length: *(\d+)", head).group(1))
        found.append((int(head[9:12]), rest[:length]))
        data = rest[length:]
    return found


def repeated(piece, times, start=b"", end=b""):
    """A long request made as it is sent, a piece at a time."""
    yield start
    for _ in range(times):
        yield piece
    yield end


def peak_memory_kib(process):
    with open(f"/proc/{process.pid}/status") as status:
        return int(re.search(r"VmHWM:\s+(\d+)", status.read()).group(1))


def edge_case(server, case, number):
    name, parts, options, wanted = case
    answer, seconds, closed = raw(server.port, parts, source=f"127.0.2.{number + 1}", **options)
    got = answers_in(answer)
    statuses = [status for status, _ in got]
    return name, statuses, got, seconds, closed, wanted


def edges():
    """Each row: what a client sends, and what it must get: its statuses in order, whether the
    connection is then closed, and within how long (generous: the bounds are 10 s and 5 s)."""
    server = Server("sqlite:" + sqlite_database("edges"), "--rate", "0")
    # The games taken are each another game: one sent again would be a copy (409).
    game, chunked_game, continued_game = [g["body"] for g in games_of(TODAY, 3)]
    post = b"POST /api/games?name=edge HTTP/1.1\r\nHost: x\r\n"
    chunked = post + b"Transfer-Encoding: chunked\r\n\r\n"
    health = b"GET /api/health HTTP/1.1\r\nHost: x\r\n\r\n"
    mib = 1024 * 1024
    # name, what is sent, how, (statuses, closed, most seconds)
    cases = [
        ("40,000 header fields of 4 KB", repeated(b"X-Field: " + b"a" * 4000 + b"\r\n", 40_000, b"GET /api/health HTTP/1.1\r\n"), {},
         ([431], True, 20)),
        ("a 64 MB header line", repeated(b"a" * mib, 64, b"GET /api/health HTTP/1.1\r\nX-Field: "), {}, ([431], True, 20)),
        ("a 64 MB request line", repeated(b"a" * mib, 64, b"GET /"), {}, ([414], True, 20)),
        ("a 9 KB URL", b"GET /api/board/" + b"a" * 9000 + b" HTTP/1.1\r\nHost: x\r\n\r\n", {}, ([414], True, 20)),
        ("a 64 MB chunk-size line", repeated(b"1" * mib, 64, chunked), {}, ([400], True, 20)),
        ("a chunk-size line of 2 KB", chunked + b"5;" + b"e" * 2000 + b"\r\nhello\r\n0\r\n\r\n", {}, ([400], True, 20)),
        ("a malformed chunk", chunked + b"zz\r\nhello\r\n0\r\n\r\n", {}, ([400], True, 20)),
        ("a POST with neither Content-Length nor chunks, half-closed", post + b"\r\n" + game, {"half_close": True}, ([411], True, 20)),
        ("two Content-Lengths that differ", post + b"Content-Length: %d\r\nContent-Length: 5\r\n\r\n" % len(game) + game, {},
         ([400], True, 20)),
        ("Content-Length with chunks", post + b"Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", {},
         ([400], True, 20)),
        ("two equal Content-Lengths", post + b"Content-Length: %d\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" %
         (len(game), len(game)) + game, {}, ([201], True, 20)),
        ("a game in chunks", chunked.replace(b"\r\n\r\n", b"\r\nConnection: close\r\n\r\n") +
         b"%x\r\n" % len(chunked_game) + chunked_game + b"\r\n0\r\n\r\n", {}, ([201], True, 20)),
        ("two requests pipelined", health + b"GET /api/nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", {},
         ([200, 404], True, 20)),
        ("Content-Encoding: br", post + b"Content-Encoding: br\r\nContent-Length: 5\r\n\r\nhello", {}, ([415], True, 20)),
        ("a head trickled a byte a second", repeated(b"a", 60, b"GET /api/health HTTP/1.1\r\nX-Slow: "), {"pause": 1.0},
         ([], True, 16)),
        ("a chunk-size line trickled a byte every 2 s", repeated(b"1", 30, chunked), {"pause": 2.0}, ([408], True, 16)),
        ("a kept-alive connection left idle", health, {}, ([200], True, 10)),
        ("HTTP/1.1 with no Host", b"GET /api/health HTTP/1.1\r\n\r\n", {}, ([400], True, 20)),
        ("two Hosts", b"GET /api/health HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n", {}, ([400], True, 20)),
        ("HTTP/1.0 with no Host", b"GET /api/health HTTP/1.0\r\n\r\n", {}, ([200], True, 20)),
        ("an absolute-form target", b"GET http://x/api/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", {},
         ([200], True, 20)),
        ("gzip under chunks", post + b"Transfer-Encoding: gzip, chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", {}, ([501], True, 20)),
        ("HTTP/1.0 kept alive", (b"GET /api/health HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
                                 b"GET /api/health HTTP/1.0\r\n\r\n"), {"pause": 0.5}, ([200, 200], True, 20)),
    ]
    before = peak_memory_kib(server.process)
    board_before = len(server.whole_board())
    results = [None] * len(cases)

    def run(number):
        results[number] = edge_case(server, cases[number], number)

    threads = [threading.Thread(target=run, args=(n,)) for n in range(len(cases))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout=60)
    for name, statuses, got, seconds, closed, (wanted, must_close, most_seconds) in filter(None, results):
        check(statuses == wanted, f"{name}: statuses {statuses}, not {wanted}")
        check(closed == must_close and seconds <= most_seconds, f"{name}: closed {closed} after {seconds:.1f} s")
        for status, body in got:
            check(status < 300 or "error" in json.loads(body), f"{name}: {status} says why in JSON: {body[:80]!r}")
    check(len(results) == len(cases) and None not in results, "every row answered")
    if not os.environ.get("ASAN_OPTIONS"):
        grown = peak_memory_kib(server.process) - before
        check(grown < 32 * 1024, f"the head attacks grew the server's peak memory by {grown} KiB")
    check(len(server.whole_board()) == board_before + 2, "the two games well framed taken, nothing of the others")
    check(b"X-Content-Type-Options: nosniff" in raw(server.port, health_request().replace(b"\r\n\r\n", b"\r\nConnection: close\r\n\r\n"),
                                                      source="127.0.2.99")[0], "nosniff on the API's answers too")
    fields_of_answers(server)
    told_to_continue(server, continued_game)
    connections_per_address(server)
    one_server_a_port(server)
    server.stop()


def fields_of_answers(server):
    """Every answer has its Date; a 405 says what the path allows; HTTP/1.0 is told it is kept alive."""
    for method, path, status, allow in (("GET", "/api/health", 200, None), ("POST", "/api/health", 405, "GET, HEAD"),
                                        ("GET", "/api/games", 405, "POST"), ("GET", "/api/nothing", 404, None)):
        got, fields, _ = server.exchange(method, path)
        check(got == status and re.fullmatch(r"\w{3}, \d\d \w{3} \d{4} \d\d:\d\d:\d\d GMT", fields.get("Date", "")),
              f"{method} {path}: {got}, Date {fields.get('Date')!r}")
        check(fields.get("Allow") == allow, f"{method} {path}: Allow {fields.get('Allow')!r}")
    answer, _, _ = raw(server.port, b"GET /api/health HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", source="127.0.2.98", seconds=1)
    check(re.search(rb"(?i)\r\nconnection: keep-alive\r\n", answer) is not None, f"HTTP/1.0 kept alive is told so: {answer[:200]!r}")


def told_to_continue(server, game):
    """A client that asks to be told (Expect: 100-continue, as curl does) gets 100 once its head is
    taken, and sends its body only then."""
    with socket.create_connection(("127.0.0.1", server.port), timeout=30) as connection:
        connection.sendall(b"POST /api/games?name=curl HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
                           b"Content-Length: %d\r\n\r\n" % len(game))
        going = connection.recv(4096)
        check(going == b"HTTP/1.1 100 Continue\r\n\r\n", f"told to continue: {going!r}")
        connection.sendall(game)
        answer = connection.recv(65536)
        check(answer.startswith(b"HTTP/1.1 201"), f"then taken: {answer[:40]!r}")


def connections_per_address(server):
    """Eight connections from one address are held; a ninth is refused at once, unless one of the
    eight is idle between requests, which is closed to make room. Fifty from one address trickling
    their heads do not delay another address's health."""
    held = [socket.create_connection(("127.0.0.1", server.port), timeout=30, source_address=("127.0.3.1", 0)) for _ in range(8)]
    answer, seconds, closed = raw(server.port, health_request(), source="127.0.3.1", seconds=5)
    got = answers_in(answer)
    check(closed and seconds < 3 and [s for s, _ in got] in ([], [503]), f"a ninth connection from one address: {got} {seconds:.1f} s")
    check(all(status < 300 or "error" in json.loads(body) for status, body in got), "its 503 in JSON")
    for connection in held:
        connection.close()
    time.sleep(0.2)
    kept = [socket.create_connection(("127.0.0.1", server.port), timeout=30, source_address=("127.0.3.4", 0)) for _ in range(8)]
    answered = []
    for connection in kept:  # one after another, so that the first is the one idle the longest
        connection.sendall(health_request())
        answered.append(connection.recv(65536).startswith(b"HTTP/1.1 200"))
        # The server counts a connection idle once its answer's write completes, which a client
        # that has read the answer cannot see: on a busy machine the next one could be counted first.
        time.sleep(0.05)
    check(all(answered), "eight kept-alive requests answered")
    status, _ = server.request("GET", "/api/health", timeout=10, source="127.0.3.4")
    check(status == 200, f"a ninth connection of an address whose eight are idle is answered: {status}")
    still_open = [is_open(connection) for connection in kept]
    check(still_open == [False] + [True] * 7, f"in the place of its oldest idle one, which the server closed: {still_open}")
    for connection in kept:
        connection.close()
    trickling = []
    for _ in range(50):
        try:
            connection = socket.create_connection(("127.0.0.1", server.port), timeout=30, source_address=("127.0.3.2", 0))
            connection.sendall(b"GET /api/health HTTP/1.1\r\nX-Slow: ")
            trickling.append(connection)
        except OSError:
            pass
    time.sleep(0.5)
    started = time.monotonic()
    status, _ = server.request("GET", "/api/health", timeout=10, source="127.0.3.3")
    health_seconds = time.monotonic() - started
    check(status == 200 and health_seconds < 1, f"health from another address while 50 trickle: {status} in {health_seconds:.2f} s")
    for connection in trickling:
        connection.close()


def is_open(connection):
    """Whether the server still holds the connection (it has closed neither side of it)."""
    connection.settimeout(0.05)
    try:
        return connection.recv(1) != b""
    except socket.timeout:
        return True
    except OSError:
        return False


def health_seconds(server, source):
    """How long health takes from that address; 2 s and more when it does not answer 200 by then."""
    started = time.monotonic()
    try:
        status, _ = server.request("GET", "/api/health", timeout=2, source=source)
    except OSError:
        return 2.0
    return time.monotonic() - started if status == 200 else 2.0


def connections():
    """The server with 256 descriptors. One address opens 300 connections, each asking for health
    once and kept alive: it never holds more than 8, each ninth taking the place of its oldest idle
    one. Then 40 addresses try to hold 8 trickling heads each, 320 in all, past the server's total:
    health from another address is answered within 1 s all along, and the server's CPU stays low."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 4096)), hard))
    server = Server("sqlite:" + sqlite_database("connections"), "--rate", "0", descriptors=256)
    kept, answered = [], 0
    for _ in range(300):
        connection = socket.create_connection(("127.0.0.1", server.port), timeout=5, source_address=("127.0.4.1", 0))
        kept.append(connection)
        try:
            connection.sendall(health_request())
            if not connection.recv(65536).startswith(b"HTTP/1.1 200"):
                break
        except OSError:
            break
        answered += 1
    check(answered == 300, f"300 kept-alive requests from one address answered: {answered}")
    still_open = sum(1 for connection in kept if is_open(connection))
    check(still_open <= 8, f"of them the server holds {still_open}, no more than 8")
    worst = max(health_seconds(server, "127.0.4.200") for _ in range(3))
    check(worst < 1, f"health from another address meanwhile: {worst:.2f} s")
    for connection in kept:
        connection.close()

    attacking, trickling = [True], []

    def attacker():
        """Keeps 320 connections trickling their heads, one opened again wherever one was closed."""
        places = [(f"127.0.5.{n // 8 + 1}", n) for n in range(320)]
        held = {}
        while attacking[0]:
            for address, place in places:
                if not attacking[0]:
                    break
                if place in held and is_open(held[place]):
                    continue
                if place in held:
                    held[place].close()
                try:
                    connection = socket.create_connection(("127.0.0.1", server.port), timeout=2, source_address=(address, 0))
                    connection.sendall(b"GET /api/health HTTP/1.1\r\nX-Slow: ")
                    held[place] = connection
                except OSError:
                    held.pop(place, None)
                time.sleep(0.005)
            trickling.append(len(held))
        for connection in held.values():
            connection.close()

    thread = threading.Thread(target=attacker)
    thread.start()
    time.sleep(2)
    cpu_before, wall_before = server.cpu_seconds(), time.monotonic()
    latencies = [health_seconds(server, "127.0.4.201") for _ in range(8) if not time.sleep(0.25)]
    cpu = (server.cpu_seconds() - cpu_before) / (time.monotonic() - wall_before)
    attacking[0] = False
    thread.join(timeout=60)
    check(max(latencies) < 1, f"health from another address while 40 addresses trickle 320 heads: {max(latencies):.2f} s")
    check(cpu < 0.5, f"the server's CPU meanwhile: {cpu:.0%} of a core")
    print(f"health during the attacks: {worst * 1000:.0f} ms (one address), {max(latencies) * 1000:.0f} ms (40 addresses); "
          f"CPU {cpu:.0%} of a core")
    server.stop()
    descriptors_run_out()


def descriptors_run_out():
    """40 workers' pipes leave 128 descriptors too few for the server's total: 104 trickling heads
    make accepting fail. The server says so in its log, does not spin, and gives back the descriptor
    of the connection that has waited longest, so that health from another address is answered."""
    server = Server("sqlite:" + sqlite_database("descriptors"), "--rate", "0", "--workers", "40", descriptors=128)
    trickling = []
    for n in range(104):
        try:
            connection = socket.create_connection(("127.0.0.1", server.port), timeout=2, source_address=(f"127.0.7.{n // 8 + 1}", 0))
            connection.sendall(b"GET /api/health HTTP/1.1\r\nX-Slow: ")
            trickling.append(connection)
        except OSError:
            pass
    time.sleep(1)
    cpu_before, wall_before = server.cpu_seconds(), time.monotonic()
    latencies = [health_seconds(server, "127.0.7.200") for _ in range(8) if not time.sleep(0.25)]
    cpu = (server.cpu_seconds() - cpu_before) / (time.monotonic() - wall_before)
    log = open(server.log).read()
    check(0 < log.count("connections cannot be accepted") <= 5, f"accepting failed, said {log.count('connections cannot be accepted')} times")
    check(max(latencies) < 1.5 and cpu < 0.5, f"health meanwhile: {max(latencies):.2f} s at worst; CPU {cpu:.0%} of a core")
    print(f"descriptors run out: health {max(latencies) * 1000:.0f} ms at worst; CPU {cpu:.0%} of a core")
    for connection in trickling:
        connection.close()
    server.stop()


def forwarded_game(address):
    """A game sent through the proxy for that address: one the reader refuses at once (400), so that
    it costs the replay workers little and leaves the connection open."""
    return (b"POST /api/games?name=table HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: %s\r\nContent-Length: 2\r\n\r\nx\n" %
            address.encode())


def addresses():
    """Through --trust-proxy, 160,000 players of distinct IPv6 /64s send a game each, pipelined on
    four connections: the answers a second at 150,000 addresses are within 3x of those of the first
    10,000. Players of one /64 share its limits."""
    server = Server("sqlite:" + sqlite_database("addresses"), "--trust-proxy", "127.0.0.1")
    total, batch, lock, answered, marks = 160_000, 200, threading.Lock(), [0], {}

    def sender(first):
        with socket.create_connection(("127.0.0.1", server.port), timeout=30) as connection:
            for start in range(first, total, 4 * batch):
                connection.sendall(b"".join(forwarded_game(f"2001:db8:{n >> 16:x}:{n & 0xFFFF:x}::1")
                                            for n in range(start, min(start + batch, total))))
                wanted, rest = min(batch, total - start), b""
                while wanted > 0:
                    got = connection.recv(65536)
                    if not got:
                        return
                    rest += got
                    count = rest.count(b"HTTP/1.1 ")
                    if count:
                        rest = rest[rest.rfind(b"HTTP/1.1 ") + 1:]
                    wanted -= count
                    with lock:
                        answered[0] += count
                        mark = answered[0] // 10_000 * 10_000
                        if mark and mark not in marks:
                            marks[mark] = time.monotonic()

    started = time.monotonic()
    threads = [threading.Thread(target=sender, args=(n * batch,)) for n in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout=180)
    check(answered[0] == total and len(marks) == 16, f"every game answered: {answered[0]} of {total}")
    if len(marks) == 16:
        rates = [10_000 / (marks[n] - marks.get(n - 10_000, started)) for n in range(10_000, total + 1, 10_000)]
        check(min(rates) * 3 > rates[0], f"answers a second by 10,000 addresses: {[round(rate) for rate in rates]}")
        print(f"answers a second: {rates[0]:.0f} for the first 10,000 addresses, {rates[14]:.0f} at 150,000, "
              f"{min(rates):.0f} at the slowest")
    server.stop()
    limited = Server("sqlite:" + sqlite_database("addresses-64"), "--rate", "2", "--trust-proxy", "127.0.0.1")
    statuses = [answers_in(raw(limited.port, forwarded_game(f"2001:db8:7:7::{n}").replace(b"Host: x", b"Host: x\r\nConnection: close"))[0])
                for n in (1, 2, 3)] + [answers_in(raw(limited.port, forwarded_game("2001:db8:7:8::1"))[0])]
    check([s[0][0] if s else None for s in statuses] == [400, 400, 429, 400],
          f"three players of one /64, then one of the next: {statuses}")
    limited.stop()


BIG_DAY = "2026-03-01"  # closed: its figures and ranks are kept


def board_of_a_big_day(name):
    """A board of the first schema holding 100,000 games of BIG_DAY, 2,000 of them by "many"; the
    server migrates it as it opens."""
    path = sqlite_database(name)
    with sqlite3.connect(path) as database:
        database.executescript("CREATE TABLE games (id INTEGER PRIMARY KEY AUTOINCREMENT, day TEXT NOT NULL, name TEXT NOT NULL, "
                               "gold INTEGER NOT NULL, fights INTEGER NOT NULL, turns INTEGER NOT NULL, outcome TEXT NOT NULL, "
                               "lost INTEGER NOT NULL, at TEXT NOT NULL, recording BLOB NOT NULL);"
                               "CREATE INDEX games_by_rank ON games (day, gold DESC, lost, turns, id);")
        database.executemany("INSERT INTO games (day, name, gold, fights, turns, outcome, lost, at, recording) "
                             "VALUES (?, ?, ?, 1, ?, 'quit', 0, ?, x'00')",
                             ((BIG_DAY, "many" if n % 50 == 0 else f"player {n % 5000}", n % 997, 100 + n % 300,
                               f"{BIG_DAY}T12:00:00Z") for n in range(100_000)))
    return path


def slow_reader(port, source, path):
    """A connection that asks for path and then reads as little as the kernel lets it."""
    connection = socket.socket()
    connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    connection.settimeout(5)
    connection.bind((source, 0))
    connection.connect(("127.0.0.1", port))
    connection.sendall(b"GET %s HTTP/1.1\r\nHost: x\r\n\r\n" % path.encode())
    return connection


def reads():
    """40 connections from 5 addresses ask for the export of a day of 100,000 games and read a byte
    a second: health answers within 1 s, a game within 2 s, the server's memory stays under 256 MB
    and is under 128 MB 30 s after; the readers past each address's share get 429 with
    Retry-After, the others are cut off by the write deadline. 8 connections of one address looping
    on a player of 2,000 games and on the days do not delay health or a game either. The export,
    read whole, holds every game."""
    game, other_game = [g["body"] for g in games_of(TODAY, 2)]
    server = Server("sqlite:" + board_of_a_big_day("reads"), "--rate", "0")
    export = f"/api/games.jsonl?day={BIG_DAY}"
    readers = [slow_reader(server.port, f"127.0.6.{n % 5 + 1}", export) for n in range(40)]
    heads, started = [b""] * 40, time.monotonic()
    worst_health, game_seconds, sent = 0.0, None, False
    while time.monotonic() - started < 15:
        for number, reader in enumerate(readers):
            try:
                heads[number] += reader.recv(1) if len(heads[number]) < 12 else b""
            except OSError:
                pass
        worst_health = max(worst_health, health_seconds(server, "127.0.6.100"))
        if not sent and time.monotonic() - started > 3:
            sent, at = True, time.monotonic()
            status, answer = server.send(game, "meanwhile", source="127.0.6.101")
            game_seconds = time.monotonic() - at
            check(status == 201, f"a game sent meanwhile: {status} {answer}")
        time.sleep(0.5)
    peak = peak_memory_kib(server.process)
    statuses = sorted(int(head[9:12]) for head in heads if len(head) >= 12)
    for reader in readers:
        reader.close()
    check(worst_health < 1, f"health while 40 read slowly: {worst_health:.2f} s at worst")
    check(game_seconds is not None and game_seconds < 2, f"a game sent meanwhile answered in {game_seconds} s")
    check(statuses.count(200) == 10 and statuses.count(429) == 30, f"two readers an address, the rest 429: {statuses}")
    memory_after = None
    for _ in range(30):
        time.sleep(1)
        memory_after = server.memory_kib()
        if memory_after < 128 * 1024:
            break
    if not os.environ.get("ASAN_OPTIONS"):
        check(peak < 256 * 1024, f"the server's peak memory: {peak // 1024} MiB")
        check(memory_after < 128 * 1024, f"and 30 s after: {memory_after // 1024} MiB")
    status, fields, body = server.exchange("GET", export)
    check(status == 200 and body.count(b"\n") == 100_000 and fields.get("Transfer-Encoding") == "chunked",
          f"the export read whole: {status}, {len(body.splitlines())} lines")

    looping, loop_answers = [True], []

    def looper(path):
        while looping[0]:
            try:
                loop_answers.append(server.request("GET", path, timeout=10, source="127.0.6.7")[0])
            except OSError:
                pass

    loopers = [threading.Thread(target=looper, args=(path,)) for path in ["/api/players?name=many", "/api/days"] * 4]
    for thread in loopers:
        thread.start()
    time.sleep(1)
    loop_health = max(health_seconds(server, "127.0.6.102") for _ in range(10))
    at = time.monotonic()
    status, _ = server.send(other_game, "between", source="127.0.6.103")
    loop_game = time.monotonic() - at
    looping[0] = False
    for thread in loopers:
        thread.join(timeout=30)
    check(loop_health < 1 and status == 201 and loop_game < 2,
          f"while one address loops on costly reads: health {loop_health:.2f} s, a game {status} in {loop_game:.2f} s")
    check(200 in loop_answers and 429 in loop_answers, f"its reads answered two at a time, the rest 429: {set(loop_answers)}")
    print(f"40 slow readers: health {worst_health * 1000:.0f} ms at worst, a game in {game_seconds * 1000:.0f} ms, "
          f"peak memory {peak // 1024} MiB, {memory_after // 1024} MiB after; one address looping: health "
          f"{loop_health * 1000:.0f} ms, a game in {loop_game * 1000:.0f} ms")
    server.stop()


def health_request():
    return b"GET /api/health HTTP/1.1\r\nHost: x\r\n\r\n"


def one_server_a_port(server):
    done = subprocess.run([server_binary, "--listen", f"127.0.0.1:{server.port}", "--database", "sqlite:" + sqlite_database("second")],
                          capture_output=True, text=True, timeout=30, env=server.env)
    lines = done.stderr.strip().splitlines()
    check(done.returncode != 0 and len(lines) == 1 and "address in use" in lines[0],
          f"a second server on a taken port: {done.returncode} {done.stderr!r}")
    check(server.request("GET", "/api/health")[0] == 200, "and the first still serves")


def crash_on(database, integrity):
    games = games_of(TODAY, 40, 10)
    server = Server(database, "--rate", "0")
    acknowledged, stop = [], threading.Event()

    def sender(offset):
        for number in range(offset, 10_000, 4):
            if stop.is_set():
                return
            try:
                status, answer = server.send(games[number % len(games)]["body"], f"s{number}")
                if status == 201:
                    acknowledged.append(answer["id"])
            except Exception:
                return

    threads = [threading.Thread(target=sender, args=(n,)) for n in range(4)]
    for thread in threads:
        thread.start()
    for _ in range(100):
        if len(acknowledged) >= 20:
            break
        time.sleep(0.05)
    server.process.kill()
    server.process.wait(timeout=30)
    stop.set()
    for thread in threads:
        thread.join(timeout=60)
    check(len(acknowledged) >= 20, f"games were taken before the kill: {len(acknowledged)}")
    server.start()
    board_ids = {e["id"] for e in server.whole_board()}
    missing = set(acknowledged) - board_ids
    check(not missing, f"{database}: every game answered 201 is on the board after the crash (missing {sorted(missing)})")
    check(all(server.request("GET", f"/api/games/{i}.vrr")[0] == 200 for i in acknowledged[:5]), "and its recording")
    server.stop()
    check(integrity(), f"{database}: the database passes its integrity check")
    print(f"{database}: {len(acknowledged)} games answered 201 before kill -9, all there")


def crash():
    path = sqlite_database("crash")

    def sqlite_integrity():
        with sqlite3.connect(path) as db:
            return db.execute("PRAGMA integrity_check").fetchall() == [("ok",)]

    crash_on("sqlite:" + path, sqlite_integrity)
    url = postgres_database("crash")
    if not url:
        print("PostgreSQL not given (VAULTRUN_TEST_POSTGRES): its crash case not run")
        return

    def postgres_integrity():
        checks = ("CREATE EXTENSION IF NOT EXISTS amcheck; SELECT bt_index_check('games_pkey', true);"
                  "SELECT bt_index_check('games_by_rank', true); SELECT bt_index_check('games_by_replay', true);"
                  "SELECT bt_index_check('names_pkey', true); SELECT count(*) FROM games")
        done = subprocess.run(["psql", url, "-qtAc", checks], capture_output=True, text=True, timeout=120)
        return done.returncode == 0

    crash_on(url, postgres_integrity)


def trickle(port, results, number):
    """A client that sends its head, then a byte of its body every half second, until it is
    answered or cut off (30 s at most); what it got and when."""
    started = time.monotonic()
    answer = b""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=30) as connection:
            connection.sendall(b"POST /api/games?name=slow HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n")
            connection.settimeout(0.5)
            while not answer and time.monotonic() - started < 30:
                try:
                    connection.sendall(b"v")
                    answer = connection.recv(4096) or b"closed"
                except socket.timeout:
                    continue
    except OSError as error:
        answer = answer or str(error).encode()
    results[number] = (answer.split(b"\r\n", 1)[0], time.monotonic() - started)


def slow():
    server = Server("sqlite:" + sqlite_database("slow"), "--rate", "0")
    slow_clients = 7  # within the 8 connections of one address, leaving one for its next game
    results = [None] * slow_clients
    threads = [threading.Thread(target=trickle, args=(server.port, results, n)) for n in range(slow_clients)]
    for thread in threads:
        thread.start()
    time.sleep(1)
    started = time.monotonic()
    status, _ = server.request("GET", "/api/health", timeout=10, source="127.0.0.2")
    health_seconds = time.monotonic() - started
    check(status == 200 and health_seconds < 2, f"health answers while {slow_clients} clients trickle: {health_seconds:.2f} s")
    game = games_of(TODAY, 1)[0]
    time.sleep(drain_seconds)  # the connections refused at once are let go
    status, answer = server.send(game["body"], "prompt")
    check(status == 429, f"while its address trickles bodies, another game from it waits its turn: {status}")
    for thread in threads:
        thread.join(timeout=40)
    lines = [r[0] for r in results]
    cut = [r for r in results if r[0].startswith(b"HTTP/1.1 408")]
    refused = [r for r in results if r[0].startswith(b"HTTP/1.1 429")]
    check(len(cut) == 4 and len(refused) == slow_clients - 4, f"4 trickling bodies read, the rest refused: {set(lines)}")
    check(all(9 <= seconds <= 17 for _, seconds in cut), f"cut off after the body's 10 s: {[round(s, 1) for _, s in cut]}")
    status, answer = server.send(game["body"], "after")
    check(status == 201, f"once they are cut off, a game is taken: {status} {answer}")
    server.stop()


def shared():
    url = postgres_database("shared")
    if not url:
        skip("no PostgreSQL server (VAULTRUN_TEST_POSTGRES)")
    first, second = Server(url), Server(url)
    games = games_of(TODAY, 19)
    ids = []
    for number, game in enumerate(games[:8]):
        status, answer = (first if number % 2 else second).send(game["body"], f"shared {number}")
        check(status == 201, f"game {number} taken by server {number % 2}: {status} {answer}")
        ids.append(answer.get("id"))
    boards = [first.whole_board(), second.whole_board()]
    check(boards[0] == boards[1], "both servers show one board")
    check(sorted(e["id"] for e in boards[0]) == sorted(ids), "holding every game sent to either")
    hostile = "'); DROP TABLE games; --"
    check(first.send(games[8]["body"], hostile)[0] == 201, "a hostile name taken on PostgreSQL")
    check(any(e["name"] == hostile for e in second.whole_board()), "and shown as typed by the other server")
    # A name's first two games at once, one to each server, with different keys: one is taken.
    for race in range(5):
        results = [None, None]
        pair = games[9 + 2 * race:11 + 2 * race]

        def racer(number):
            results[number] = (first, second)[number].send(pair[number]["body"], f"race {race}", str(number + 1) * 32)[0]

        threads = [threading.Thread(target=racer, args=(n,)) for n in range(2)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(timeout=60)
        check(sorted(results) == [201, 403], f"a name claimed twice at once: {results}")
    first.stop()
    second.stop()


def outage():
    if not cluster_script or not os.path.exists("/usr/lib/postgresql"):
        skip("no PostgreSQL server binaries (the postgresql package)")
    cluster = os.path.join(scratch, "outage-cluster")
    subprocess.run(["rm", "-rf", cluster], check=True)
    # Only its address is read: its log lines go to the test's own, to tell why it did not start.
    url = subprocess.run([cluster_script, "start", cluster], check=True, stdout=subprocess.PIPE, text=True,
                         timeout=120).stdout.strip()
    try:
        server = Server(url)
        games = games_of(TODAY, 3)
        check(server.send(games[0]["body"])[0] == 201, "a game taken")
        subprocess.run([cluster_script, "stop", cluster], check=True, timeout=60)
        check(health_within(server, 503, 10), "database stopped: health 503")
        status, answer = server.request("GET", "/api/health")
        check(status == 503 and "does not answer" in json.loads(answer)["error"], f"with the reason: {answer}")
        check(server.send(games[1]["body"])[0] == 503, "a game sent: 503")
        check(server.request("GET", f"/api/board/{TODAY}")[0] == 503, "the board: 503")
        check(server.process.poll() is None, "the server still runs")
        subprocess.run([cluster_script, "restart", cluster], check=True, timeout=60)
        check(health_within(server, 200, 10), "database back: health 200 (its probe is made at most once a second)")
        check(server.send(games[2]["body"])[0] == 201, "a game taken again")
        check(len(server.whole_board()) == 2, "the board holds the games taken")
        server.stop()
    finally:
        subprocess.run([cluster_script, "stop", cluster], capture_output=True, timeout=60)


def terminal():
    """The player's side as docs/board.md tells it: the day's game recorded in a real terminal, then sent
    with curl; the board shows what the replay of that very file shows."""
    for tool in ("tmux", "curl"):
        if subprocess.run(["sh", "-c", f"command -v {tool}"], capture_output=True).returncode != 0:
            skip(f"no {tool}")
    recording = os.path.join(scratch, "today.vrr")
    if os.path.exists(recording):
        os.remove(recording)
    # A tmux server of the test's own, so that no other session or setting on the machine is met.
    tmux = ["tmux", "-L", f"board-{os.getpid()}"]
    session = "board"
    # The game is kept nowhere: the player's data folder is none of the test's business.
    command = f"VAULTRUN_DATA= VAULTRUN_TODAY={TODAY} {game_binary} --daily --record {recording}; sleep 5"
    subprocess.run([*tmux, "-f", "/dev/null", "new-session", "-d", "-s", session, "-x", "80", "-y", "25", command], check=True)
    def send_when(text, keys):
        """The keys, once the screen they are meant for shows this text (within a minute)."""
        deadline = time.monotonic() + 60
        while text not in subprocess.run([*tmux, "capture-pane", "-p", "-t", session], capture_output=True, text=True).stdout:
            if time.monotonic() > deadline:
                check(False, f"the terminal never showed {text!r}")
                return
            time.sleep(0.05)
        subprocess.run([*tmux, "send-keys", "-t", session, "-l", keys], check=True)

    try:
        # Past the banner's last line, the credits and the question, each key once its screen shows;
        # then moves in play, a little game time apart, and the quit key.
        send_when("\u2580" * 12 + "\u2588" * 3 + "\u2580" * 12, " ")
        send_when("Dungeon game by the Vault Run team", " ")
        send_when("Do you need instructions? [Y/N]", "n")
        for keys in "6682":
            send_when("Hit Pts:", keys)
            time.sleep(0.6)
        send_when("Hit Pts:", "q")
        for _ in range(300):  # the end line is written as the game ends
            if os.path.exists(recording) and b"\nend " in open(recording, "rb").read():
                break
            time.sleep(0.2)
    finally:
        subprocess.run([*tmux, "kill-server"], capture_output=True)
    body = open(recording, "rb").read()
    check(b"\nend 0 #" in body, "the game in the terminal recorded to its end")
    server = Server("sqlite:" + sqlite_database("terminal"))
    url = f"http://127.0.0.1:{server.port}"
    header = board_header(url)
    done = subprocess.run(["sh", "-c", 'curl -s -H @"$(vaultrun --board-header "$1")" --data-binary @"$2" "$1/api/games?name=Ann"',
                           "sh", url, recording], capture_output=True, timeout=60, env=player_env())
    answer = json.loads(done.stdout)
    check(answer.get("day") == TODAY and answer.get("outcome") == "quit" and answer.get("rank") == 1, f"taken: {answer}")
    status, board = server.board()
    check(status == 200 and [e["name"] for e in board] == ["Ann"] and board[0]["turns"] == answer.get("turns"),
          f"on the board: {board}")
    check(server.request("GET", f"/api/games/{answer.get('id')}.vrr") == (200, body), "the recording as curl sent it")
    other = games_of(TODAY, 1)[0]["body"]
    check(server.send(other, "Ann")[0] == 403, "Ann's name is hers: another game without her key is refused")
    key = open(header).read().split()[-1]
    check(server.send(other, "Ann", key)[0] == 201, "and taken with it")
    server.stop()


# --- the board as a history ---

ATOM = "{http://www.w3.org/2005/Atom}"
RFC3339 = re.compile(r"^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z$")


def read_again_when_told(server, path):
    """A read, asked again when the board says when (a costly read is refused while one address
    has two at once, as the one before may still be finishing on a busy machine): its status,
    fields and body."""
    for _ in range(20):
        status, fields, answer = server.exchange("GET", path)
        if status not in (429, 503) or "Retry-After" not in fields:
            break
        time.sleep(0.2)
    return status, fields, answer


def get_json(server, path):
    status, _, answer = read_again_when_told(server, path)
    return status, json.loads(answer)


def on_day(database, day, sends):
    """The server as it is on that day: each (name, game) sent, all taken."""
    server = Server(database, "--board-name", "board.test", "--rate", "0", env={"VAULTRUN_TODAY": day})
    for name, game in sends:
        status, answer = server.send(game["body"], name)
        check(status == 201 and answer["day"] == day, f"{name} on {day}: {status} {answer}")
    return server


def check_feed(server, today, closed):
    """The feed parsed as XML, with what RFC 4287 requires of a feed and its entries."""
    import xml.etree.ElementTree as tree
    status, body = server.request("GET", "/api/feed.atom")
    check(status == 200, f"the feed: {status}")
    feed = tree.fromstring(body)
    check(feed.tag == ATOM + "feed", f"an Atom feed: {feed.tag}")
    for required in ("id", "title", "updated", "author/" + ATOM + "name"):
        check(feed.find(ATOM + required) is not None, f"the feed has its {required}")
    check(feed.find(ATOM + "id").text.startswith("tag:board.test,"), "the feed's id is a tag: URI of the board's name")
    end = f"{day_after(day_before(day_before(today)))}T00:00:00Z"
    check(feed.find(ATOM + "updated").text == end, f"the feed updated at the end of the day before yesterday: {end}")
    entries = feed.findall(ATOM + "entry")
    check([e.find(ATOM + "id").text for e in entries] == [f"tag:board.test,{day}:board" for day in closed],
          f"one entry for each closed day, newest first: {[e.find(ATOM + 'id').text for e in entries]}")
    for entry in entries:
        for required in ("id", "title", "updated", "content"):
            check(entry.find(ATOM + required) is not None, f"an entry has its {required}")
        check(RFC3339.match(entry.find(ATOM + "updated").text), "an entry's updated is a date-time")
        link = entry.find(ATOM + "link").get("href")
        check(link.startswith("../index.html#board=") and "://" not in link, f"a link relative to the feed: {link}")
    return entries


def day_before(day):
    import datetime
    return (datetime.date.fromisoformat(day) - datetime.timedelta(days=1)).isoformat()


def day_after(day):
    import datetime
    return (datetime.date.fromisoformat(day) + datetime.timedelta(days=1)).isoformat()


def history_on(database):
    days = ["2026-03-08", "2026-03-09", "2026-03-10", "2026-03-11", "2026-03-12"]
    played = {day: games_of(day, 3) for day in days if day != days[3]}
    hostile = "<b>&amp;</b>"
    empty = Server(database, "--board-name", "board.test", env={"VAULTRUN_TODAY": days[0]})
    check(check_feed(empty, days[0], []) == [], "a board with no closed day: a valid feed with no entries")
    check(get_json(empty, "/api/days") == (200, []), "no days yet")
    empty.stop()
    # Ann plays three days running, misses one, comes back; Bob plays on the first and the last.
    for day, sends in ((days[0], [("Ann", played[days[0]][0]), ("Bob", played[days[0]][1])]),
                       (days[1], [("Ann", played[days[1]][0])]),
                       (days[2], [("Ann", played[days[2]][0]), (hostile, played[days[2]][1])])):
        on_day(database, day, sends).stop()
    server = on_day(database, days[2], [])
    status, ann = get_json(server, "/api/players?name=Ann")
    check(status == 200 and (ann["streak"], ann["longest_streak"], ann["days"], ann["games"]) == (3, 3, 3, 3),
          f"a streak across three days: {ann}")
    server.stop()
    server = on_day(database, days[4], [])
    status, ann = get_json(server, "/api/players?name=Ann")
    check((ann["streak"], ann["longest_streak"]) == (0, 3), f"a day missed breaks the streak, the longest kept: {ann}")
    server.stop()
    server = on_day(database, days[4], [("Ann", played[days[4]][0]), ("Bob", played[days[4]][1]), ("Cy", played[days[4]][2])])
    status, ann = get_json(server, "/api/players?name=Ann")
    check((ann["streak"], ann["longest_streak"], ann["days"]) == (1, 3, 4), f"back after the gap: {ann}")
    check(set(ann) == {"name", "games", "days", "streak", "longest_streak", "best", "recent"}, f"a player's fields: {set(ann)}")
    check([g["day"] for g in ann["recent"]] == [days[4], days[2], days[1], days[0]], "recent games newest first")
    check(set(ann["recent"][0]) == {"id", "day", "gold", "fights", "turns", "outcome", "rank"}, "a recent game's fields")
    boards = {day: server.whole_board(day) for day in days}
    for game in ann["recent"]:
        check(next(e["rank"] for e in boards[game["day"]] if e["id"] == game["id"]) == game["rank"], "a game's rank, its day's")
    best = max(ann["recent"], key=lambda g: (g["gold"], g["outcome"] != "lost", -g["turns"], -g["id"]))
    check({k: ann["best"][k] for k in ("id", "day", "rank")} == {k: best[k] for k in ("id", "day", "rank")},
          f"the best game: {ann['best']}")
    check(get_json(server, "/api/players?name=" + urllib.parse.quote(hostile))[1].get("name") == hostile,
          "a name of markup read back as typed")
    for path, status in (("/api/players?name=Nobody", 404), ("/api/players?name=ann", 404),
                         ("/api/players?name=" + "x" * 25, 400), ("/api/players", 400),
                         ("/api/days?before=2026-13-01", 400), ("/api/games.jsonl?day=yesterday", 400),
                         ("/api/games.jsonl", 400)):
        got, answer = get_json(server, path)
        check(got == status and "error" in answer, f"{path}: {got} {answer}")

    status, listed = get_json(server, "/api/days")
    check([d["day"] for d in listed] == [days[4], days[2], days[1], days[0]], f"the days with games, newest first: {listed}")
    check([(d["games"], d["players"]) for d in listed] == [(3, 3), (2, 2), (1, 1), (2, 2)], "each day's games and players")
    check(all(d["best"]["id"] == boards[d["day"]][0]["id"] for d in listed), "each day's best is its board's first")
    check(set(listed[0]["best"]) == {"id", "name", "gold", "fights", "turns", "outcome"}, "a day's best's fields")
    check([d["day"] for d in get_json(server, f"/api/days?before={days[2]}")[1]] == [days[1], days[0]], "before= a day")
    check(get_json(server, "/api/days?before=0001-01-01") == (200, []), "before= out of range: an empty list")

    entries = check_feed(server, days[4], [days[2], days[1], days[0]])
    text = entries[0].find(ATOM + "content").text
    check(text.splitlines()[0].startswith("1. ") and hostile in text, f"the day's top 10 as text, names as typed: {text!r}")
    status, _, body = read_again_when_told(server, f"/api/games.jsonl?day={days[4]}")
    lines = [json.loads(line) for line in body.decode().splitlines()]
    check(status == 200 and len(lines) == 3, f"every game of the day as a JSON line: {body[:200]}")
    check([(g["id"], g["rank"]) for g in lines] == [(e["id"], e["rank"]) for e in boards[days[4]]], "in the board's order")
    check(all(set(g) == {"id", "day", "name", "gold", "fights", "turns", "outcome", "at", "rank"} for g in lines), "a line's fields")
    status, fields, body = read_again_when_told(server, f"/api/games.jsonl?day={days[3]}")
    check((status, fields.get("Content-Type"), body) == (200, "application/x-ndjson", b""), "a day of no games: no lines")
    server.stop()


def migrated():
    """A board kept before there were days and players: its games all there, and the new indexes made."""
    path = sqlite_database("first-schema")
    with sqlite3.connect(path) as db:
        db.execute("CREATE TABLE games (id INTEGER PRIMARY KEY AUTOINCREMENT, day TEXT NOT NULL, name TEXT NOT NULL, "
                   "gold INTEGER NOT NULL, fights INTEGER NOT NULL, turns INTEGER NOT NULL, outcome TEXT NOT NULL, "
                   "lost INTEGER NOT NULL, at TEXT NOT NULL, recording BLOB NOT NULL)")
        db.executemany("INSERT INTO games (day, name, gold, fights, turns, outcome, lost, at, recording) VALUES "
                       "(?, ?, ?, 1, 10, 'quit', 0, '2026-03-01T12:00:00Z', x'00')",
                       [(f"2026-03-{1 + n % 9:02d}", f"p{n % 5}", n) for n in range(90)])
    server = Server("sqlite:" + path)
    listed = get_json(server, "/api/days")[1]
    check(sum(d["games"] for d in listed) == 90 and len(listed) == 9, f"every game of the old board counted: {listed}")
    check(get_json(server, "/api/players?name=p0")[1].get("games") == 18, "a player's games of the old board")
    server.stop()
    with sqlite3.connect(path) as db:
        indexes = {row[0] for row in db.execute("SELECT name FROM sqlite_master WHERE type = 'index'")}
        check({"games_by_rank", "games_by_player", "games_by_day_name"} <= indexes, f"the indexes made: {indexes}")
        check(db.execute("SELECT COUNT(*) FROM games").fetchone() == (90,), "no game lost")


def history():
    for arguments, code in ((["--board-name", "<b>"], 2), (["--listen", "[::1]:0"], 1)):
        done = subprocess.run([server_binary, *arguments], capture_output=True, text=True, timeout=30)
        check(done.returncode == code and ("--board-name" in done.stderr), f"{arguments}: {done.returncode} {done.stderr!r}")
    history_on("sqlite:" + sqlite_database("history"))
    migrated()
    url = postgres_database("history")
    if url:
        history_on(url)
    else:
        print("PostgreSQL not given (VAULTRUN_TEST_POSTGRES): its history case not run")


def admin_run(database, *words):
    """vaultrun-server admin or backup on the board's database: its exit code and its one line."""
    done = subprocess.run([server_binary, *words, "--database", database], capture_output=True, text=True, timeout=60,
                          env=dict(os.environ, VAULTRUN_TODAY=TODAY))
    return done.returncode, done.stdout + done.stderr


def admin_on(database, label):
    """The host's acts on a running board, each seen at once in its answers."""
    server = Server(database, "--rate", "0")
    games = games_of(TODAY, 4)
    ann_key, new_key = "a" * 64, "b" * 64
    sent = {}
    for game, name, key in zip(games, ("Ann", "Rude", "Bob", "Cy"), (ann_key, None, None, None)):
        status, answer = server.send(game["body"], name, key)
        check(status == 201, f"{label}: {name}'s game taken: {status} {answer}")
        sent[name] = answer.get("id")
    names_on_board = lambda: sorted(entry["name"] for entry in server.board()[1])

    code, said = admin_run(database, "admin", "hide-name", "Rude", "--reason", "an insult for a name")
    check(code == 0 and said.count("\n") == 1, f"{label}: hide-name: {code} {said!r}")
    check(names_on_board() == ["Ann", "Bob", "Cy"], f"{label}: the name hidden at once: {names_on_board()}")
    check(server.request("GET", "/api/players?name=Rude")[0] == 404, f"{label}: the hidden name has no page")
    first = games_of(TODAY, 6)[3]["body"]
    first = first[:first.index(b"\n", first.index(b"\n") + 1) + 1]  # the format and game lines
    status, answer = server.request("POST", "/api/live?name=ANN", first)
    check(status == 403, f"{label}: a live game under a look-alike of a name another key holds: {status} {answer!r}")
    status, answer = server.request("POST", "/api/live?name=Rude", first)
    lobby = json.loads(server.request("GET", "/api/live")[1])
    check(status == 201 and not any(game["name"] == "Rude" for game in lobby),
          f"{label}: a hidden name's live game is not in the lobby: {status} {answer!r} {lobby}")
    code, said = admin_run(database, "admin", "hide-game", str(sent["Bob"]), "--reason", "forged")
    check(code == 0, f"{label}: hide-game: {code} {said!r}")
    check(names_on_board() == ["Ann", "Cy"], f"{label}: the game hidden at once: {names_on_board()}")
    check(server.request("GET", f"/api/games/{sent['Bob']}.vrr")[0] == 404, f"{label}: a hidden game's recording")
    export = server.request("GET", f"/api/games.jsonl?day={TODAY}")[1].decode()
    check("Rude" not in export and f'"id":{sent["Bob"]},' not in export, f"{label}: the export leaves them out: {export}")
    for words, code_wanted, what in ((["hide-game", "999999"], 1, "nothing to do"),
                                     (["hide-game", "seven"], 2, "a whole number"),
                                     (["hide-name", "Nobody"], 1, "nothing to do"),
                                     (["bar-address", "no.such"], 2, "an IPv4 or IPv6 address"),
                                     (["fly-away", "Ann"], 2, "usage")):
        code, said = admin_run(database, "admin", *words, "--reason", "a test")
        check(code == code_wanted and what in said and said.count("\n") == 1, f"{label}: admin {words}: {code} {said!r}")
    code, said = admin_run(database, "admin", "hide-game", str(sent["Cy"]))
    check(code == 2, f"{label}: an act without a reason is refused: {code} {said!r}")

    code, said = admin_run(database, "admin", "bar-address", "127.0.0.5", "--reason", "a flood")
    check(code == 0, f"{label}: bar-address: {code} {said!r}")
    game = games_of(TODAY, 6)[4]["body"]
    status, answer = server.request("POST", "/api/games?name=Dee", game, source="127.0.0.5")
    check(status == 403 and b"barred" in answer, f"{label}: a barred address: {status} {answer}")
    code, said = admin_run(database, "admin", "bar-key", "Ann", "--reason", "spam")
    check(code == 0, f"{label}: bar-key: {code} {said!r}")
    status, answer = server.send(game, "Ann 2", ann_key)
    check(status == 403 and "barred" in answer.get("error", ""), f"{label}: a barred key: {status} {answer}")
    code, listed = admin_run(database, "admin", "list")
    lines = listed.splitlines()
    check(code == 0 and len(lines) == 4 and all(len(line.split("\t")) == 4 for line in lines), f"{label}: list: {listed!r}")
    key_hash = next(line.split("\t")[2] for line in lines if "\tkey\t" in line)
    for words in (["unbar-key", key_hash], ["unbar-address", "127.0.0.5"], ["show-name", "Rude"]):
        code, said = admin_run(database, "admin", *words, "--reason", "undone")
        check(code == 0, f"{label}: admin {words}: {code} {said!r}")
    check(names_on_board() == ["Ann", "Cy", "Rude"], f"{label}: shown again: {names_on_board()}")
    code, said = admin_run(database, "admin", "move-name", "Ann", hashlib.sha256(new_key.encode()).hexdigest(),
                           "--reason", "Ann lost her key")
    check(code == 0, f"{label}: move-name: {code} {said!r}")
    check(server.send(game, "Ann", ann_key)[0] == 403, f"{label}: the old key no longer holds the name")
    check(server.send(game, "Ann", new_key)[0] == 201, f"{label}: the new key does")
    server.stop()
    return sent


def host_log():
    """What the log tells the host: a game taken with its id, name, day and rank; a request's time
    from its first byte, not from when its connection opened; every 429 and 503 with Retry-After."""
    server = Server("sqlite:" + sqlite_database("log"), "--rate", "2")
    with socket.create_connection(("127.0.0.1", server.port), timeout=30) as idle:
        time.sleep(1.5)
        idle.sendall(b"GET /api/days HTTP/1.1\r\nHost: board\r\nConnection: close\r\n\r\n")
        idle.recv(65536)
    games = games_of(TODAY, 3)
    status, taken = server.send(games[0]["body"], "Ann")
    check(status == 201, f"a game taken: {status} {taken}")
    server.send(games[1]["body"], "Bob")
    status, fields, answer = server.exchange("POST", "/api/games?name=Cy", games[2]["body"])
    check(status == 429 and fields.get("Retry-After") == "30", f"the rate's 429 says when: {status} {fields} {answer}")
    held = [socket.create_connection(("127.0.0.1", server.port), timeout=30) for _ in range(8)]
    try:
        for connection in held:
            connection.sendall(b"GET /api/health HTTP/1.1\r\n")  # a head begun counts
        # Once the server holds all eight (on a busy machine it may not have taken them yet), and
        # well within their heads' 10 s.
        deadline = time.monotonic() + 5
        while True:
            status, fields, _ = server.exchange("GET", "/api/health")
            if status == 503 or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        check(status == 503 and fields.get("Retry-After") == "1", f"a ninth connection's 503 says when: {status} {fields}")
    finally:
        for connection in held:
            connection.close()
    server.stop()
    log = open(server.log).read()
    check(f'game {taken.get("id")} taken from 127.0.0.1, name "Ann", day {TODAY}, rank 1' in log, f"the game taken, logged: {log}")
    waited = re.search(r"GET /api/days 200 (\d+) ms", log)
    check(waited and int(waited.group(1)) < 1000, f"the request's time runs from its first byte: {waited and waited.group(0)}")


def scraped(port, path="/metrics"):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    try:
        connection.request("GET", path)
        response = connection.getresponse()
        return response.status, response.read().decode()
    finally:
        connection.close()


def samples_of(text):
    """Prometheus's text format read back: {'name{labels}': value}, each family with its TYPE."""
    samples, typed = {}, set()
    for line in text.splitlines():
        if line.startswith("# TYPE "):
            typed.add(line.split()[2])
        elif line and not line.startswith("#"):
            key, value = line.rsplit(" ", 1)
            family = re.sub(r"_(bucket|sum|count)$", "", key.split("{")[0])
            check(family in typed or key.split("{")[0] in typed, f"a sample of no TYPE: {line}")
            samples[key] = float(value)
    return samples


def host_metrics():
    """/metrics after known traffic, parsed: on the host's address only, never on the public port."""
    server = Server("sqlite:" + sqlite_database("metrics"), "--metrics-listen", "127.0.0.1:0")
    match = re.search(r"metrics on 127\.0\.0\.1:(\d+)", server.process.stdout.readline())
    if not check(match, "the server says where its metrics are"):
        return
    port = int(match.group(1))
    games = games_of(TODAY, 2)
    for number, game in enumerate(games):
        server.send(game["body"], f"metered {number}")
    server.send(games[0]["body"], "metered 0")  # a copy
    server.send(b"hello", "metered")
    for _ in range(3):
        server.request("GET", "/api/health")
    check(server.request("GET", "/metrics")[0] == 404, "no metrics on the public port")
    check(scraped(port, "/")[0] == 404, "only /metrics on the metrics' port")
    status, text = scraped(port)
    samples = samples_of(text)
    wanted = {'vaultrun_requests_total{route="/api/health",status="200"}': 3,
              'vaultrun_requests_total{route="POST /api/games",status="201"}': 2,
              'vaultrun_requests_total{route="POST /api/games",status="409"}': 1,
              "vaultrun_games_taken_total": 2,
              'vaultrun_games_refused_total{status="409"}': 1, 'vaultrun_games_refused_total{status="400"}': 1,
              "vaultrun_verification_seconds_count": 4, 'vaultrun_verification_seconds_bucket{le="+Inf"}': 4,
              "vaultrun_workers_alive": 2, "vaultrun_database_up": 1, "vaultrun_games_in_verification": 0,
              "vaultrun_live_games": 0, "vaultrun_live_watchers": 0}
    check(status == 200 and all(samples.get(key) == value for key, value in wanted.items()),
          f"the metrics after known traffic: {[(key, samples.get(key), value) for key, value in wanted.items() if samples.get(key) != value]}")
    buckets = [value for key, value in samples.items() if key.startswith("vaultrun_verification_seconds_bucket")]
    check(buckets == sorted(buckets) and samples.get("vaultrun_verification_seconds_sum", 0) > 0, f"the histogram: {buckets}")
    check(samples.get('vaultrun_connections_open{kind="http"}', -1) >= 0, "connections open, by kind")
    server.stop()


def host():
    """The host's tools on both databases; a backup made while the board serves, and restored; what
    root's command leaves is the board's owner's; a database that does not open; the log; metrics."""
    host_log()
    host_metrics()
    path = sqlite_database("admin")
    admin_on("sqlite:" + path, "SQLite")
    postgres = postgres_database("admin")
    if postgres:
        admin_on(postgres, "PostgreSQL")
        code, said = admin_run(postgres, "backup", os.path.join(scratch, "pg.copy"))
        check(code == 69 and "pg_dump" in said, f"PostgreSQL is backed up with pg_dump: {code} {said!r}")

    server = Server("sqlite:" + path)
    copy = os.path.join(scratch, "copy.sqlite")
    stop = threading.Event()

    def keep_sending():
        for number, game in enumerate(games_of(YESTERDAY, 8)):
            if stop.is_set():
                break
            server.send(game["body"], f"during {number}")
    sender = threading.Thread(target=keep_sending)
    sender.start()
    code, said = admin_run("sqlite:" + path, "backup", copy)
    stop.set()
    sender.join(timeout=120)
    check(code == 0 and os.path.exists(copy) and not os.path.exists(copy + ".partial"), f"backup: {code} {said!r}")
    with sqlite3.connect(copy) as copied:
        check(copied.execute("PRAGMA integrity_check").fetchone()[0] == "ok", "the copy passes its integrity check")
        copied_games = copied.execute("SELECT COUNT(*) FROM games").fetchone()[0]
    server.stop()
    restored = Server("sqlite:" + copy)
    board = restored.whole_board()
    check(sorted(entry["name"] for entry in board) == ["Ann", "Ann", "Cy", "Rude"],
          f"the restored board holds every game, hidden ones hidden: {board}")
    check(restored.send(games_of(TODAY, 6)[5]["body"], "Ann", "a" * 64)[0] == 403, "the restored board keeps the claims")
    status, days = restored.request("GET", "/api/days")
    check(status == 200 and copied_games >= 5, f"the restored board's days: {status} {days!r}, {copied_games} games")
    restored.stop()

    if os.geteuid() == 0:
        # A service's board, its folder and file a user of its own's, as DynamicUser's are.
        folder = os.path.join(scratch, "service-state")
        os.makedirs(folder)
        owned = os.path.join(folder, "board.sqlite")
        shutil.copy(copy, owned)
        for path in (folder, owned):
            os.chown(path, 65534, 65534)
        os.chmod(os.path.dirname(scratch), 0o755)
        os.chmod(scratch, 0o755)
        code, said = admin_run("sqlite:" + owned, "admin", "hide-name", "Cy", "--reason", "as root")
        left = os.listdir(folder)
        check(code == 0 and all(os.stat(os.path.join(folder, name)).st_uid == 65534 for name in left),
              f"root's act leaves the board's files its owner's: {code} {said!r} {left}")
        as_service = Server("sqlite:" + owned, wrapper=["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"])
        check(as_service.request("GET", "/api/health")[0] == 200 and "Cy" not in str(as_service.board()[1]),
              "the board's own user opens it after root's act, the act in place")
        as_service.stop()
    code, said = admin_run("sqlite:/nonexistent/folder/board.sqlite", "admin", "list")
    check(code == 69 and said.count("\n") == 1, f"a database that does not open: {code} {said!r}")


def player_env():
    """The player's data folder in the scratch folder, and the game on PATH as the docs' line names it."""
    return dict(os.environ, VAULTRUN_DATA=os.path.join(scratch, "player-data"),
                PATH=os.path.dirname(game_binary) + os.pathsep + os.environ["PATH"])


def board_header(url):
    """vaultrun --board-header: a file only the player may read, the same key for the same origin
    however it is written, another for another origin; the path of the first."""
    def header_of(address):
        done = subprocess.run([game_binary, "--board-header", address], capture_output=True, text=True, timeout=30,
                              env=player_env())
        check(done.returncode == 0, f"--board-header {address}: {done.returncode} {done.stderr}")
        path = done.stdout.strip()
        return path, open(path).read()

    path, text = header_of(url)
    check(re.fullmatch(r"Authorization: Bearer [0-9a-f]{64}\n", text) is not None, f"the header line: {text!r}")
    check(os.stat(path).st_mode & 0o777 == 0o600, f"only the player may read it: {oct(os.stat(path).st_mode)}")
    check(header_of(url.upper() + "/api/games?name=x") == (path, text), "the same key on a second use")
    other_path, other_text = header_of(url.replace("127.0.0.1", "localhost"))
    check(other_path != path and other_text != text, "another origin, another key")
    refused = subprocess.run([game_binary, "--board-header", "file:///etc/passwd"], capture_output=True, text=True,
                             timeout=30, env=player_env())
    check(refused.returncode == 64 and refused.stdout == "", f"no board's address: {refused.returncode} {refused.stderr}")
    return path


# --- storage: bounded for one address and one name ---

def padded(game):
    """The game with 9,300 more keys at the step of its last, which the game never reads (it has
    ended): about 228 KB a game, which the board takes."""
    entries = entries_of(game)
    last_key = max(n for n, e in enumerate(entries) if e.startswith(b"key "))
    step = int(entries[last_key].split(b" ")[1])
    return rechecked(entries[:last_key + 1] + [b"key %d 120 0" % step] * 9300 + entries[last_key + 1:])


def database_bytes(database):
    if database.startswith("sqlite:"):
        path = database[len("sqlite:"):]
        return sum(os.path.getsize(path + suffix) for suffix in ("", "-wal", "-shm") if os.path.exists(path + suffix))
    return int(subprocess.run(["psql", database, "-Atc", "SELECT pg_database_size(current_database())"], check=True,
                              capture_output=True, text=True, timeout=60).stdout)


def storage_on(database, kind, games):
    server = Server(database, "--rate", "0", games_a_day=None)
    server.stop()
    before = database_bytes(database)  # its schema made, its log written ahead folded into it
    server.start()
    answers = [server.exchange("POST", f"/api/games?name=player{n}", game) for n, game in enumerate(games)]
    server.stop()
    grown = database_bytes(database) - before
    taken = [status for status, _, _ in answers if status == 201]
    past = [(status, fields) for status, fields, _ in answers[len(taken):]]
    check(len(taken) == 20 and all(status == 201 for status, _, _ in answers[:20]), f"{kind}: the first 20 taken: {len(taken)}")
    check(len(past) == 12 and all(status == 429 and 0 < int(fields.get("Retry-After", "0")) <= 86400 for status, fields in past),
          f"{kind}: the 12 past the day's 20 get 429 until midnight: {[(s, f.get('Retry-After')) for s, f in past]}")
    check(grown < 21 * len(games[0]), f"{kind}: the database grew by {grown} bytes, more than the 20 games kept")
    print(f"{kind}: 32 games of {len(games[0])} bytes from one address: {len(taken)} taken, the database grew by {grown} bytes")
    # One name from four addresses, three games a day: its fourth is refused as well.
    server = Server(database, "--rate", "0", games_a_day="3")
    statuses = [server.exchange("POST", "/api/games?name=Ann", games[20 + n], source=f"127.0.0.{2 + n}")[0] for n in range(4)]
    check(statuses == [201, 201, 201, 429], f"{kind}: one name's games from four addresses, three a day: {statuses}")
    server.stop()


def storage():
    games = [padded(g["body"]) for g in games_of(TODAY, 32)]
    storage_on("sqlite:" + sqlite_database("storage"), "SQLite", games)
    postgres = postgres_database("storage")
    if postgres:
        storage_on(postgres, "PostgreSQL", games)
    else:
        print("PostgreSQL not given (VAULTRUN_TEST_POSTGRES): its storage case not run")


{"api": api, "load": load, "crash": crash, "slow": slow, "shared": shared, "outage": outage,
 "terminal": terminal, "history": history, "edges": edges, "health": health,
 "replays": replays, "proxied": proxied, "site": site, "connections": connections,
 "addresses": addresses, "reads": reads, "storage": storage, "host": host,
 **{name: lambda name=name: getattr(live_test, name)(sys.modules[__name__]) for name in ("live", "live_limits", "live_shared", "live_slow")},
 }[scenario]()
if failures:
    print(f"{len(failures)} failures")
    sys.exit(1)
print(f"{scenario}: all held")
