#!/usr/bin/env python3
"""The board's figures, measured on the real server over loopback:

    board_bench.py BUILD_FOLDER [POSTGRESQL_URL]

- the time to verify a 3-minute daily game (sent one after another, answer to answer), and the
  longest the board takes (its last key at the last step allowed),
- verified games a second on one core (one replay worker, clients enough to keep it busy) and
  with a worker for each core,
- games a second with 200 clients sending at once,
- the board's latency (median, 99th percentile) with 100,000 games stored on the day read,
on SQLite, and on PostgreSQL when a server URL is given. Every loop is bounded in count.
"""
import http.client
import json
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time

build = sys.argv[1]
postgres = sys.argv[2] if len(sys.argv) > 2 else ""
server_binary = os.path.join(build, "bin", "vaultrun-server")
daily_games = os.path.join(build, "bin", "daily_games")
TODAY = "2026-03-14"
scratch = tempfile.mkdtemp(prefix="board-bench-")


def games(count, seconds):
    folder = os.path.join(scratch, f"games-{count}-{seconds}")
    subprocess.run([daily_games, TODAY, str(count), folder, str(seconds)], check=True)
    return [open(os.path.join(folder, f"game-{n}.vrr"), "rb").read() for n in range(count)]


def start(database, workers):
    process = subprocess.Popen([server_binary, "--listen", "127.0.0.1:0", "--database", database,
                                "--workers", str(workers), "--rate", "0"],
                               stdout=subprocess.PIPE, env=dict(os.environ, VAULTRUN_TODAY=TODAY), text=True)
    port = int(re.search(r":(\d+)$", process.stdout.readline().strip()).group(1))
    return process, port


def stop(process):
    process.terminate()
    process.wait(timeout=60)


def send(port, body):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
    connection.request("POST", "/api/games?name=bench", body=body)
    response = connection.getresponse()
    response.read()
    connection.close()
    return response.status


def at_once(port, bodies, clients):
    """The bodies sent by that many clients at once; games verified a second. A game sent again is
    replayed whole before the board finds it is a copy (409), so it counts as verified too."""
    queue, lock, taken = list(bodies), threading.Lock(), []

    def client():
        while True:
            with lock:
                if not queue:
                    return
                body = queue.pop()
            if send(port, body) in (201, 409):
                with lock:
                    taken.append(1)

    threads = [threading.Thread(target=client) for _ in range(clients)]
    started = time.monotonic()
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return len(taken) / (time.monotonic() - started), len(taken)


def longest_game(game):
    """The game's moves, then its quit key at the last step the board takes: the most a replay can
    cost. The moves are the keys before the first Enter of its quitting."""
    text = game[:re.search(rb"\nkey \d+ 13 0 #", game).start() + 1]
    for body in (b"key 199999 113 0", b"end 0"):
        text += body + b" "
        check = 2166136261
        for byte in text:
            check = ((check ^ byte) * 16777619) & 0xFFFFFFFF
        text += b"#%08x\n" % check
    return text


def fill_sqlite(path, count, recording):
    import sqlite3
    process, _ = start("sqlite:" + path, 1)  # the server makes its table and index
    stop(process)
    rows = []
    dice = random.Random(7)
    for n in range(count):
        lost = dice.random() < 0.3
        rows.append((TODAY, f"player {n}", dice.randrange(100, 400), dice.randrange(0, 6), dice.randrange(1, 400),
                     "lost" if lost else "quit", 1 if lost else 0, "2026-03-14T12:00:00Z", recording))
    with sqlite3.connect(path) as db:
        db.executemany("INSERT INTO games (day, name, gold, fights, turns, outcome, lost, at, recording) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", rows)


def fill_postgres(url, count):
    process, _ = start(url, 1)
    stop(process)
    sql = (f"INSERT INTO games (day, name, gold, fights, turns, outcome, lost, at, recording) "
           f"SELECT '{TODAY}', 'player ' || n, 100 + (n * 7919) % 300, n % 6, 1 + (n * 104729) % 400, "
           f"CASE WHEN n % 3 = 0 THEN 'lost' ELSE 'quit' END, CASE WHEN n % 3 = 0 THEN 1 ELSE 0 END, "
           f"'2026-03-14T12:00:00Z', 'x'::bytea FROM generate_series(1::bigint, {count}) AS n; ANALYZE games")
    subprocess.run(["psql", url, "-qc", sql], check=True, capture_output=True)


def board_latency(port, reads):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    times = []
    for _ in range(reads):
        started = time.perf_counter()
        connection.request("GET", f"/api/board/{TODAY}")
        response = connection.getresponse()
        entries = json.loads(response.read())
        times.append((time.perf_counter() - started) * 1000)
        assert response.status == 200 and len(entries) == 100
        if response.getheader("Connection", "") == "close" or len(times) % 5 == 0:
            connection.close()
            connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    times.sort()
    return statistics.median(times), times[int(len(times) * 0.99) - 1]


def fresh_postgres(name):
    database = f"bench_{name}_{os.getpid()}"
    for sql in (f"DROP DATABASE IF EXISTS {database}", f"CREATE DATABASE {database}"):
        subprocess.run(["psql", postgres, "-qc", sql], check=True, capture_output=True)
    return postgres.rsplit("/", 1)[0] + "/" + database


def measure(kind, database_of):
    long_games = games(60, 180)
    process, port = start(database_of("verify"), 1)
    times = []
    for body in long_games[:30]:
        started = time.perf_counter()
        assert send(port, body) == 201
        times.append((time.perf_counter() - started) * 1000)
    one_core, _ = at_once(port, long_games * 2, 4)
    started = time.perf_counter()
    longest_status = send(port, longest_game(long_games[0]))
    longest = time.perf_counter() - started
    stop(process)
    cores = os.cpu_count() or 1
    workers = min(cores, 6)
    process, port = start(database_of("workers"), workers)
    many, _ = at_once(port, long_games * 4, 2 * workers)
    load, taken = at_once(port, games(200, 60), 200)
    stop(process)
    print(f"{kind}: a 3-minute game verified in {statistics.median(times):.1f} ms (median of 30, answer to answer)")
    print(f"{kind}: {one_core:.1f} verified 3-minute games a second on one worker; {many:.1f} on {workers} workers")
    print(f"{kind}: 200 clients at once: {load:.1f} games a second ({taken} taken)")
    print(f"{kind}: the longest game taken (200,000 steps) verified in {longest:.2f} s (answered {longest_status})")
    database = database_of("board")
    if kind == "sqlite":
        fill_sqlite(database[len("sqlite:"):], 100_000, long_games[0])
    else:
        fill_postgres(database, 100_000)
    process, port = start(database, 1)
    median, p99 = board_latency(port, 2000)
    stop(process)
    print(f"{kind}: board of 100,000 games, first page of 100: median {median:.2f} ms, 99th percentile {p99:.2f} ms")


print(f"{os.cpu_count()} cores")
measure("sqlite", lambda name: "sqlite:" + os.path.join(scratch, name + ".sqlite"))
if postgres:
    measure("postgresql", fresh_postgres)
