#!/usr/bin/env python3
"""The board's figures, measured on the real server over loopback:

    board_bench.py BUILD_FOLDER [POSTGRESQL_URL]

- the time to verify a 3-minute daily game (sent one after another, answer to answer), and the
  longest the board takes (its last key at the last step allowed),
- verified games a second on one core (one replay worker, clients enough to keep it busy) and
  with a worker for each core,
- games a second with 200 clients sending at once,
- the board's latency (median, 99th percentile) with 100,000 games stored on the day read,
on SQLite, and on PostgreSQL when a server URL is given; and on SQLite, the server on an open
network:
- its peak memory before and after the head attacks (40,000 header fields of 4 KB, a 64 MB header
  line, a 64 MB chunk-size line),
- /api/health's latency from another address while 50 connections from one trickle their heads,
- a 3-minute game's latency from another address while one sends 100 of the longest games.
Clients send from many loopback addresses, four an address, as players would, and send again
when the board says when (Retry-After). Every loop is bounded in count.
"""
import http.client
import json
import os
import random
import re
import socket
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
                                "--workers", str(workers), "--rate", "0", "--games-a-day", "0"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=dict(os.environ, VAULTRUN_TODAY=TODAY),
                               text=True)
    port = int(re.search(r":(\d+)$", process.stdout.readline().strip()).group(1))
    return process, port


def stop(process):
    process.terminate()
    process.wait(timeout=60)


def send(port, body, source="127.0.0.1"):
    """The game's status, sent again while the board answers with Retry-After (200 times at most)."""
    for _ in range(200):
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=120, source_address=(source, 0))
        connection.request("POST", "/api/games?name=bench", body=body)
        response = connection.getresponse()
        response.read()
        connection.close()
        if response.getheader("Retry-After") is None:
            return response.status
        time.sleep(0.05)
    return response.status


def at_once(port, bodies, clients, per_address=4):
    """The bodies sent by that many clients at once, so many an address; games verified a second. A
    game sent again is replayed whole before the board finds it is a copy (409), so it counts as
    verified too."""
    queue, lock, taken = list(bodies), threading.Lock(), []

    def client(number):
        while True:
            with lock:
                if not queue:
                    return
                body = queue.pop()
            if send(port, body, f"127.0.6.{number // per_address + 1}") in (201, 409):
                with lock:
                    taken.append(1)

    threads = [threading.Thread(target=client, args=(n,)) for n in range(clients)]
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


def peak_kib(process):
    with open(f"/proc/{process.pid}/status") as status:
        return int(re.search(r"VmHWM:\s+(\d+)", status.read()).group(1))


def attack(port, source, head, piece, times):
    """Sends the head, then the piece so many times, until the server closes."""
    with socket.create_connection(("127.0.0.1", port), timeout=30, source_address=(source, 0)) as connection:
        try:
            connection.sendall(head)
            for _ in range(times):
                connection.sendall(piece)
        except OSError:
            pass


def open_network(database):
    process, port = start(database, 2)
    before = peak_kib(process)
    attacks = [(b"GET /api/health HTTP/1.1\r\n", b"X-Field: " + b"a" * 4000 + b"\r\n", 40_000),
               (b"GET /api/health HTTP/1.1\r\nX-Field: ", b"a" * 1024 * 1024, 64),
               (b"POST /api/games?name=x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", b"1" * 1024 * 1024, 64)]
    threads = [threading.Thread(target=attack, args=(port, f"127.0.9.{n + 1}", *a)) for n, a in enumerate(attacks) for _ in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout=120)
    after = peak_kib(process)
    trickling = []
    for _ in range(50):
        try:
            connection = socket.create_connection(("127.0.0.1", port), timeout=30, source_address=("127.0.7.1", 0))
            connection.sendall(b"GET /api/health HTTP/1.1\r\nX-Slow: ")
            trickling.append(connection)
        except OSError:
            pass
    health = []
    for _ in range(20):
        started = time.perf_counter()
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30, source_address=("127.0.7.2", 0))
        connection.request("GET", "/api/health")
        connection.getresponse().read()
        connection.close()
        health.append((time.perf_counter() - started) * 1000)
    for connection in trickling:
        connection.close()
    stop(process)
    print(f"sqlite: peak memory {before} KiB, after 24 head attacks at once {after} KiB (+{after - before} KiB)")
    print(f"sqlite: /api/health while 50 connections trickle their heads: median {statistics.median(health):.1f} ms, "
          f"worst {max(health):.1f} ms")


def normal_during_flood(database, normal, longest):
    process, port = start(database, 2)
    sent = iter(range(100))

    def flooder():
        for _ in sent:
            send(port, longest, "127.0.8.1")

    flooders = [threading.Thread(target=flooder) for _ in range(7)]
    for thread in flooders:
        thread.start()
    time.sleep(0.5)
    times = []
    for body in normal[:10]:
        started = time.perf_counter()
        assert send(port, body, "127.0.8.2") == 201
        times.append((time.perf_counter() - started) * 1000)
    for thread in flooders:
        thread.join()
    stop(process)
    print(f"sqlite: a 3-minute game from another address while one sends 100 of the longest: median "
          f"{statistics.median(times):.1f} ms, worst {max(times):.1f} ms (2 workers)")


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
    # One worker takes one game of an address at a time: the clients come from an address each, so
    # that the next game waits at the worker, not at a client that was told to come back.
    one_core, _ = at_once(port, long_games * 2, 4, per_address=1)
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
open_network("sqlite:" + os.path.join(scratch, "attacks.sqlite"))
flood_games = games(10, 180)
normal_during_flood("sqlite:" + os.path.join(scratch, "flood.sqlite"), flood_games, longest_game(flood_games[0]))
measure("sqlite", lambda name: "sqlite:" + os.path.join(scratch, name + ".sqlite"))
if postgres:
    measure("postgresql", fresh_postgres)
