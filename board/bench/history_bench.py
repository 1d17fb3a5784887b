#!/usr/bin/env python3
"""The board's history at the size of a year, measured on the real server over loopback:

    history_bench.py BUILD_FOLDER [POSTGRESQL_URL]

1,000,000 games over 365 days by 5,000 players are put straight into a board of the first schema
(the games table and its board index only, as boards were kept before there were days and
players), in one transaction; the server is then started on it, which migrates it (its start is
timed; on PostgreSQL a VACUUM ANALYZE follows, as autovacuum would on a board that runs), and the latency (median, 99th percentile) of a player's page, the list of days (its
first page and pages further back) and a day's board are measured, on SQLite and, when a server
URL is given, on PostgreSQL. Every loop is bounded in count.
"""
import datetime
import http.client
import json
import os
import random
import re
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

build = sys.argv[1]
postgres = sys.argv[2] if len(sys.argv) > 2 else ""
server_binary = os.path.join(build, "bin", "vaultrun-server")
TODAY = datetime.date(2026, 3, 14)
DAYS = [(TODAY - datetime.timedelta(days=n)).isoformat() for n in range(365)]
GAMES = 1_000_000
PLAYERS = 5_000
READS = 1_000
scratch = tempfile.mkdtemp(prefix="history-bench-")

FIRST_SCHEMA = ("CREATE TABLE games (id {key}, day TEXT NOT NULL, name TEXT NOT NULL, gold INTEGER NOT NULL, "
                "fights INTEGER NOT NULL, turns INTEGER NOT NULL, outcome TEXT NOT NULL, lost INTEGER NOT NULL, "
                "at TEXT NOT NULL, recording {blob} NOT NULL);"
                "CREATE INDEX games_by_rank ON games (day, gold DESC, lost, turns, id);")


def start(database):
    started = time.perf_counter()
    process = subprocess.Popen([server_binary, "--listen", "127.0.0.1:0", "--database", database, "--workers", "1"],
                               stdout=subprocess.PIPE, env=dict(os.environ, VAULTRUN_TODAY=TODAY.isoformat()), text=True)
    port = int(re.search(r":(\d+)$", process.stdout.readline().strip()).group(1))
    return process, port, time.perf_counter() - started


def stop(process):
    process.terminate()
    process.wait(timeout=60)


def fill_sqlite(path):
    dice = random.Random(7)
    with sqlite3.connect(path) as db:
        db.executescript(FIRST_SCHEMA.format(key="INTEGER PRIMARY KEY AUTOINCREMENT", blob="BLOB"))
        rows = []
        for n in range(GAMES):
            lost = dice.random() < 0.3
            rows.append((DAYS[n % len(DAYS)], f"player {dice.randrange(PLAYERS)}", dice.randrange(100, 400),
                         dice.randrange(0, 6), dice.randrange(1, 400), "lost" if lost else "quit", 1 if lost else 0,
                         "2026-03-14T12:00:00Z", b"x"))
        db.executemany("INSERT INTO games (day, name, gold, fights, turns, outcome, lost, at, recording) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", rows)


def fill_postgres(url):
    sql = (FIRST_SCHEMA.format(key="BIGSERIAL PRIMARY KEY", blob="BYTEA") +
           f"INSERT INTO games (day, name, gold, fights, turns, outcome, lost, at, recording) "
           f"SELECT to_char(DATE '{TODAY.isoformat()}' - (n % 365)::int, 'YYYY-MM-DD'), "
           f"'player ' || (n * 7919) % {PLAYERS}, 100 + (n * 7919) % 300, n % 6, 1 + (n * 104729) % 400, "
           f"CASE WHEN n % 3 = 0 THEN 'lost' ELSE 'quit' END, CASE WHEN n % 3 = 0 THEN 1 ELSE 0 END, "
           f"'2026-03-14T12:00:00Z', 'x'::bytea FROM generate_series(1::bigint, {GAMES}) AS n;")
    subprocess.run(["psql", url, "-v", "ON_ERROR_STOP=1", "-1", "-qc", sql], check=True, capture_output=True)


def latency(port, paths, check):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    times = []
    for path in paths:
        started = time.perf_counter()
        connection.request("GET", path)
        response = connection.getresponse()
        answer = json.loads(response.read())
        times.append((time.perf_counter() - started) * 1000)
        assert response.status == 200 and check(answer), (path, response.status, str(answer)[:200])
    connection.close()
    times.sort()
    return statistics.median(times), times[int(len(times) * 0.99) - 1]


def measure(kind, database, fill):
    started = time.perf_counter()
    fill()
    filled = time.perf_counter() - started
    process, port, migrated = start(database)
    print(f"{kind}: {GAMES:,} games over {len(DAYS)} days put in in {filled:.1f} s; "
          f"the first start (the migration) took {migrated:.2f} s")
    stop(process)
    if kind == "postgresql":  # as autovacuum does on a board that runs: statistics and the visibility map
        subprocess.run(["psql", database, "-qc", "VACUUM ANALYZE"], check=True, capture_output=True)
    process, port, again = start(database)
    print(f"{kind}: a start on the migrated board took {again:.2f} s")
    dice = random.Random(11)
    cases = {
        "a player's page": ([f"/api/players?name=player%20{dice.randrange(PLAYERS)}" for _ in range(READS)],
                            lambda answer: answer["games"] > 0 and len(answer["recent"]) == 30),
        "the days, first page": (["/api/days"] * READS, lambda answer: len(answer) == 30),
        "the days, before a day": ([f"/api/days?before={dice.choice(DAYS[:300])}" for _ in range(READS)],
                                   lambda answer: len(answer) == 30),
        "a day's board": ([f"/api/board/{dice.choice(DAYS)}" for _ in range(READS)], lambda answer: len(answer) == 100),
    }
    for name, (paths, check) in cases.items():
        median, p99 = latency(port, paths, check)
        print(f"{kind}: {name}: median {median:.2f} ms, 99th percentile {p99:.2f} ms ({READS} reads)")
    stop(process)


def fresh_postgres():
    database = f"history_bench_{os.getpid()}"
    for sql in (f"DROP DATABASE IF EXISTS {database}", f"CREATE DATABASE {database}"):
        subprocess.run(["psql", postgres, "-qc", sql], check=True, capture_output=True)
    return postgres.rsplit("/", 1)[0] + "/" + database


print(f"{os.cpu_count()} cores")
path = os.path.join(scratch, "year.sqlite")
measure("sqlite", "sqlite:" + path, lambda: fill_sqlite(path))
if postgres:
    url = fresh_postgres()
    measure("postgresql", url, lambda: fill_postgres(url))
