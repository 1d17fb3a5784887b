#!/usr/bin/env python3
"""The board's server over HTTP on loopback, one scenario a run:

    server_test.py SCENARIO SERVER DAILY_GAMES SCRATCH [CLUSTER_SCRIPT [VAULTRUN]]

api       games taken with the replay's figures and ranks, the board, recordings as sent, and every
          refusal: damaged (400), another day or dungeon, cut off or not as recorded (422), too
          large (413), names and players' keys (400), a name another key holds (403), a copy of a
          game on the board (409), too many from one address (429); SIGTERM answers what is in flight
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
site      --site serves only its own files: no NUL, no '..', no link out; nosniff

The games are played on the scripted console by DAILY_GAMES on the daily dungeons of a fixed day
(VAULTRUN_TODAY). Every loop is bounded in count and in time. Exit 77: skipped (no PostgreSQL),
except under CI, where that fails.
"""
import atexit
import http.client
import json
import os
import re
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
    def __init__(self, database, *options, env=None):
        self.database, self.options = database, list(options)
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
                [server_binary, "--listen", "127.0.0.1:0", "--database", self.database, "--workers", "2", *self.options],
                stdout=subprocess.PIPE, stderr=log, env=self.env, text=True)
        Server.every.append(self.process)
        line = self.process.stdout.readline()
        match = re.search(r"listening on 127\.0\.0\.1:(\d+)", line)
        if not match:
            raise RuntimeError("the server did not start: " + line + open(self.log).read())
        self.port = int(match.group(1))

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
    status, answer = server.request("GET", "/api/board/2026-02-30")
    check(status == 400, "no such day: 400")
    check(server.stop() == 0, "SIGTERM: the server ends with 0")
    check(KEY.lower() not in open(server.log).read().lower(), "no key in the server's log")

    limited = Server("sqlite:" + sqlite_database("api-rate"), "--rate", "3")
    answers = [limited.send(game["body"])[0] for game in games[:4]]
    check(answers == [201, 201, 201, 429], f"the fourth game of a minute from one address: {answers}")
    limited.stop()
    worker_killed(body)
    in_flight_answered(Server("sqlite:" + sqlite_database("api-in-flight")), body)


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


def workers_of(server):
    children = set()
    for task in os.listdir(f"/proc/{server.process.pid}/task"):
        with open(f"/proc/{server.process.pid}/task/{task}/children") as listed:
            children |= {int(pid) for pid in listed.read().split()}
    return children


def worker_killed(body):
    """A replay worker killed from outside is replaced, and the game it would have judged is taken."""
    server = Server("sqlite:" + sqlite_database("api-workers"))
    workers = workers_of(server)
    check(len(workers) == 2, f"two replay workers: {workers}")
    for pid in workers:
        os.kill(pid, signal.SIGKILL)
    time.sleep(0.2)
    status, answer = server.send(body, "after the kill")
    check(status == 201, f"a game taken after its workers were killed: {status} {answer}")
    check(len(workers_of(server) - workers) >= 1, "a fresh worker in the place of one killed")
    server.stop()


def in_flight_answered(server, body):
    """SIGTERM while a game's body is on its way: that game is still answered, then the server ends."""
    connection = socket.create_connection(("127.0.0.1", server.port), timeout=30)
    connection.sendall(b"POST /api/games?name=late HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n\r\n" % len(body))
    connection.sendall(body[:100])
    time.sleep(0.3)
    server.process.send_signal(signal.SIGTERM)
    time.sleep(0.3)
    connection.sendall(body[100:])
    answer = connection.recv(65536)
    connection.close()
    check(answer.startswith(b"HTTP/1.1 201"), f"the game in flight taken: {answer[:40]}")
    check(server.process.wait(timeout=30) == 0, "the server then ends with 0")


def send_retrying(server, body, name, source, deadline):
    """A game sent again while the board says when to (Retry-After: its workers busy), until the
    deadline; the last answer."""
    for _ in range(200):
        status, fields, answer = server.exchange("POST", "/api/games?name=" + urllib.parse.quote(name), body, source=source)
        if "Retry-After" not in fields or time.monotonic() > deadline:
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


def load():
    clients = 200
    games = games_of(TODAY, 2 * clients, 20)  # a round each: a game sent twice is a copy
    # 50 addresses send 8 games each against their share of 6 a minute: some are refused 429 by
    # it; those refused only while the workers are busy (Retry-After) are sent again.
    # Under the address sanitizer freed memory is held back in its quarantine, which is kept small
    # here, and each thread gets fake stacks of several MB to catch uses after return, which are
    # left out here, so that the server's own growth shows.
    sanitizer = os.environ.get("ASAN_OPTIONS")
    env = {"ASAN_OPTIONS": sanitizer + ":quarantine_size_mb=4:thread_local_quarantine_size_kb=64:detect_stack_use_after_return=0"} \
        if sanitizer else None
    server = Server("sqlite:" + sqlite_database("load"), "--rate", "6", env=env)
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
    status, _ = server.send(game, "another", source="127.0.0.2")
    answered = time.monotonic()
    with flood_lock:
        flood_taken_before = sum(1 for s, _, at in flood_answers if s == 201 and at < answered)
    check(status == 201 and flood_taken_before <= 2, f"the other address answered before the flood's games: {status}, "
                                                     f"{flood_taken_before} of them taken before it")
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


def workers_killed_mid_replay(server, longest, temporary):
    answers = []
    sender = threading.Thread(target=lambda: answers.append(server.send(longest, "killed", source="127.0.0.3")[0]))
    sender.start()
    time.sleep(0.3)
    for pid in workers_of(server):
        os.kill(pid, signal.SIGKILL)
    sender.join(timeout=60)
    time.sleep(0.5)
    left = [name for name in os.listdir(temporary) if name.startswith("vaultrun-replay-")]
    check(not left, f"workers killed in their replays leave no replay folders: {left}")
    workers_folders = [name for name in os.listdir(temporary) if name.startswith("vaultrun-worker-")]
    check(len(workers_folders) == 2, f"a folder for each live worker only: {workers_folders}")


def queue_bounded(server, games):
    """Two workers: 10 games at most in replay or waiting; 14 addresses at once get some 503."""
    results = []

    def one(number):
        status, fields, _ = server.exchange("POST", "/api/games?name=q", games[number], source=f"127.0.4.{number + 1}")
        results.append((status, fields.get("Retry-After")))

    threads = [threading.Thread(target=one, args=(n,)) for n in range(14)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout=120)
    busy = [r for r in results if r[0] == 503]
    check(len(busy) >= 4 and all(retry == "1" for _, retry in busy) and {s for s, _ in results} <= {201, 503},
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
    sends puts a control character in it."""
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
    server.stop()
    proxy_unset(games[5:8])
    log = open(server.log, encoding="utf-8", errors="strict").read()
    lines = log.splitlines()
    check(not re.search(r"[\x00-\x09\x0b-\x1f\x7f]", log), "no control character in the log")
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
    server = Server("sqlite:" + sqlite_database("site"), "--site", folder)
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
    server.stop()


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
    told_to_continue(server, continued_game)
    connections_per_address(server)
    one_server_a_port(server)
    server.stop()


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
    """Eight connections from one address are held; a ninth is refused at once. Fifty from one
    address trickling their heads do not delay another address's health."""
    held = [socket.create_connection(("127.0.0.1", server.port), timeout=30, source_address=("127.0.3.1", 0)) for _ in range(8)]
    answer, seconds, closed = raw(server.port, health_request(), source="127.0.3.1", seconds=5)
    got = answers_in(answer)
    check(closed and seconds < 3 and [s for s, _ in got] in ([], [503]), f"a ninth connection from one address: {got} {seconds:.1f} s")
    check(all(status < 300 or "error" in json.loads(body) for status, body in got), "its 503 in JSON")
    for connection in held:
        connection.close()
    time.sleep(0.2)
    kept = [socket.create_connection(("127.0.0.1", server.port), timeout=30, source_address=("127.0.3.4", 0)) for _ in range(8)]
    for connection in kept:
        connection.sendall(health_request())
    check(all(connection.recv(65536).startswith(b"HTTP/1.1 200") for connection in kept), "eight kept-alive requests answered")
    status, _ = server.request("GET", "/api/health", timeout=10, source="127.0.3.4")
    check(status == 200, f"kept-alive connections between requests do not count against their address: {status}")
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


def get_json(server, path):
    status, answer = server.request("GET", path)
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
    status, body = server.request("GET", f"/api/games.jsonl?day={days[4]}")
    lines = [json.loads(line) for line in body.decode().splitlines()]
    check(status == 200 and len(lines) == 3, f"every game of the day as a JSON line: {body[:200]}")
    check([(g["id"], g["rank"]) for g in lines] == [(e["id"], e["rank"]) for e in boards[days[4]]], "in the board's order")
    check(all(set(g) == {"id", "day", "name", "gold", "fights", "turns", "outcome", "at", "rank"} for g in lines), "a line's fields")
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
    connection.request("GET", f"/api/games.jsonl?day={days[3]}")
    response = connection.getresponse()
    check((response.status, response.getheader("Content-Type"), response.read()) == (200, "application/x-ndjson", b""),
          "a day of no games: no lines")
    connection.close()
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


{"api": api, "load": load, "crash": crash, "slow": slow, "shared": shared, "outage": outage,
 "terminal": terminal, "history": history, "edges": edges, "health": health,
 "replays": replays, "proxied": proxied, "site": site}[scenario]()
if failures:
    print(f"{len(failures)} failures")
    sys.exit(1)
print(f"{scenario}: all held")
