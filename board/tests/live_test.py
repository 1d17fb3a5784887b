"""Live games over HTTP on loopback, the scenarios of server_test.py that it hands its harness to:

live        pieces taken in order, sent again (taken), out of order or changed (refused, with the
            offset the board has); watchers at once, late, and resumed with Last-Event-ID, every one
            getting the recording's bytes exactly; the end taken with "live": true on the board,
            the export and the player's page; a game of another day watched, never ranked; a piece
            that breaks the recording refused and the game left; a quiet game left (--live-idle)
live_limits each limit as a row: games at once per address and per key, pieces a second, live
            games in all, watchers; each 429 or 503 with Retry-After
live_shared two servers on one PostgreSQL: a game sent to one watched through the other, one lobby
"""
import base64
import json
import socket
import threading
import time
import urllib.parse

from checks import check, skip


class Watcher:
    """An event stream read on a thread of its own: the recording's bytes as its events bring them,
    the last event's id, and the end event's data."""

    def __init__(self, server, game, last_id=None, source="127.0.0.1", read=True):
        self.bytes, self.last_id, self.end, self.status = b"", last_id, None, None
        self.head = b""
        self.socket = socket.create_connection(("127.0.0.1", server.port), timeout=30, source_address=(source, 0))
        resume = f"Last-Event-ID: {last_id}\r\n" if last_id is not None else ""
        self.socket.sendall(f"GET /api/live/{game}/events HTTP/1.1\r\nHost: board\r\n{resume}\r\n".encode())
        self.closed = threading.Event()
        if read:
            threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        buffer = b""
        try:
            while b"\r\n\r\n" not in buffer:
                chunk = self.socket.recv(65536)
                if not chunk:
                    return
                buffer += chunk
            self.head, buffer = buffer.split(b"\r\n\r\n", 1)
            self.status = int(self.head.split(b" ")[1])
            while True:
                while b"\n\n" in buffer:
                    event, buffer = buffer.split(b"\n\n", 1)
                    self.take(event)
                chunk = self.socket.recv(65536)
                if not chunk:
                    return
                buffer += chunk
        except OSError:
            return
        finally:
            self.closed.set()

    def take(self, event):
        fields = {}
        for line in event.split(b"\n"):
            if line.startswith(b":"):
                continue
            key, _, value = line.partition(b": ")
            fields[key] = value
        if fields.get(b"event") == b"end":
            self.end = json.loads(fields[b"data"])
        elif b"data" in fields:
            self.bytes += base64.b64decode(fields[b"data"])
            self.last_id = int(fields[b"id"])

    def wait_for(self, condition, seconds=20):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and not condition(self):
            time.sleep(0.02)
        return condition(self)

    def close(self):
        self.socket.close()
        self.closed.wait(5)


def start(server, body, name="watched", key=None, source="127.0.0.1"):
    headers = {"Authorization": "Bearer " + key} if key else {}
    status, fields, answer = server.exchange("POST", "/api/live?name=" + urllib.parse.quote(name), body,
                                             headers=headers, source=source)
    return status, fields, json.loads(answer)


def piece(server, game, token, offset, body, source="127.0.0.1"):
    headers = {"Live-Token": token} if token is not None else {}
    status, fields, answer = server.exchange("POST", f"/api/live/{game}?offset={offset}", body, headers=headers, source=source)
    return status, fields, json.loads(answer)


def lobby(server):
    status, answer = server.request("GET", "/api/live")
    check(status == 200, f"the lobby: {status}")
    return json.loads(answer)


def header_end(recording):
    """Where the format and game lines end: the least a first piece holds."""
    return recording.index(b"\n", recording.index(b"\n") + 1) + 1


def cuts(recording, size):
    """The recording in pieces of about SIZE bytes, cut anywhere, inside entries too."""
    at, pieces = header_end(recording), []
    while at < len(recording):
        pieces.append((at, recording[at:at + size]))
        at += size
    return pieces


def live(h):
    server = h.Server("sqlite:" + h.sqlite_database("live"), "--rate", "200")
    game = h.games_of(h.TODAY, 1)[0]
    recording = game["body"]
    first = header_end(recording)
    status, _, started = start(server, recording[:first], key="ab" * 16)
    check(status == 201 and set(started) == {"id", "token"}, f"the first piece: {status} {started}")
    game_id, token = started["id"], started["token"]
    entry = [e for e in lobby(server) if e["id"] == game_id]
    check(len(entry) == 1 and set(entry[0]) == {"id", "name", "seed", "keys", "watchers", "idle_seconds", "started"} and
          entry[0]["name"] == "watched" and entry[0]["keys"] == 0, f"the lobby before a seed: {entry}")
    check(token not in json.dumps(lobby(server)), "the token is never in the lobby")
    at_once = Watcher(server, game_id)
    check(at_once.wait_for(lambda w: w.status == 200), f"a watcher at once: {at_once.status}")
    check(b"text/event-stream" in at_once.head, f"its head: {at_once.head!r}")

    pieces = cuts(recording, 300)
    half = len(pieces) // 2
    for offset, body in pieces[:half]:
        status, _, answer = piece(server, game_id, token, offset, body)
        check(status == 200 and answer["offset"] == offset + len(body), f"piece at {offset}: {status} {answer}")
    offset, body = pieces[half - 1]
    check(piece(server, game_id, token, offset, body)[0:3:2] == (200, {"offset": offset + len(body)}), "a piece sent again is taken")
    held = pieces[half][0]
    for what, at, bytes_, token_given, wanted in (
            ("a gap before it", held + 10, b"key 1 2 3 #00000000\n", token, 409),
            ("bytes that differ from the board's", held - 5, b"XXXXX", token, 409),
            ("no token", held, pieces[half][1], None, 403),
            ("another's token", held, pieces[half][1], "0" * 64, 403)):
        status, _, answer = piece(server, game_id, token_given, at, bytes_)
        check(status == wanted and "error" in answer, f"{what}: {status} {answer}")
        if wanted == 409:
            check(answer.get("offset") == held, f"{what} says where the board is: {answer}")
    late = Watcher(server, game_id)
    check(late.wait_for(lambda w: w.last_id is not None and w.last_id == len(w.bytes) and recording.startswith(w.bytes)),
          f"a late watcher catches up at once: {late.last_id}")
    broken = Watcher(server, game_id)
    check(broken.wait_for(lambda w: w.last_id is not None), "a watcher about to break")
    broken.close()
    kept_id, kept_bytes = broken.last_id, broken.bytes

    for offset, body in pieces[half:-1]:
        status, _, answer = piece(server, game_id, token, offset, body)
        check(status == 200 and "end" not in answer, f"piece at {offset}: {status} {answer}")
    entry = [e for e in lobby(server) if e["id"] == game_id]
    check(len(entry) == 1 and entry[0].get("day") == h.TODAY and entry[0]["keys"] > 0 and entry[0]["watchers"] == 2,
          f"the lobby once the game is under way: {entry}")
    status, _, answer = piece(server, game_id, token, *pieces[-1])
    end = answer.get("end", {})
    check(end.get("state") == "taken" and end["game"]["gold"] == game["gold"] and end["game"]["rank"] >= 1,
          f"the end taken: {answer}")
    resumed = Watcher(server, game_id, last_id=kept_id)
    for watcher, what in ((at_once, "at once"), (late, "late"), (resumed, "resumed")):
        check(watcher.wait_for(lambda w: w.end is not None), f"the {what} watcher hears the end")
        check(watcher.end == end, f"the {what} watcher's end: {watcher.end}")
    check(at_once.bytes == recording and late.bytes == recording, "the watchers got the recording exactly")
    check(kept_bytes + resumed.bytes == recording, "the resumed watcher got the rest, and only the rest")
    check(piece(server, game_id, token, pieces[-1][0], pieces[-1][1])[2].get("end") == end, "the last piece sent again: taken")
    check(all(e["id"] != game_id for e in lobby(server)), "an ended game leaves the lobby")

    taken = end["game"]["id"]
    board = [e for e in server.board()[1] if e["id"] == taken]
    check(len(board) == 1 and board[0].get("live") is True, f"the board marks it live: {board}")
    status, answer = server.request("GET", f"/api/games.jsonl?day={h.TODAY}")
    lines = [json.loads(line) for line in answer.splitlines() if json.loads(line)["id"] == taken]
    check(status == 200 and len(lines) == 1 and lines[0].get("live") is True, f"the export marks it live: {lines}")
    status, answer = server.request("GET", "/api/players?name=watched")
    player = json.loads(answer)
    check(status == 200 and player["recent"][0].get("live") is True, f"the player's page marks it live: {player}")
    check(server.request("GET", f"/api/games/{taken}.vrr") == (200, recording), "its recording as played")
    status, sent = server.send(recording, "watched", key="ab" * 16)
    check(status == 409 and sent.get("id") == taken, f"the same game sent afterwards is a copy: {status} {sent}")

    other = h.games_of(h.DAY_BEFORE, 1)[0]["body"]
    status, _, started = start(server, other[:header_end(other)], name="another day")
    watcher = Watcher(server, started["id"])
    status, _, answer = piece(server, started["id"], started["token"], header_end(other), other[header_end(other):])
    check(status == 200 and answer.get("end") == {"state": "ended"}, f"a game of another day is watched: {status} {answer}")
    check(watcher.wait_for(lambda w: w.end is not None), "... to its end")
    check(watcher.end == {"state": "ended"} and watcher.bytes == other, f"never ranked: {watcher.end}")

    status, _, started = start(server, recording[:first])
    damaged = bytearray(recording[first:first + 400])
    damaged[100] ^= 1
    status, _, answer = piece(server, started["id"], started["token"], first, bytes(damaged))
    check(status == 400 and "line" in answer.get("error", ""), f"a changed piece refused: {status} {answer}")
    watcher = Watcher(server, started["id"])
    check(watcher.wait_for(lambda w: w.end is not None) and watcher.end["state"] == "left" and watcher.bytes == recording[:first],
          f"what was taken stays, and the game is left: {watcher.end} {watcher.bytes!r}")
    status, _, answer = piece(server, started["id"], started["token"], first, recording[first:first + 400])
    check(status == 409, f"a left game takes no more: {status} {answer}")

    for watcher in (at_once, late, resumed):
        watcher.close()
    check(server.stop() == 0, "the server stops")

    server = h.Server("sqlite:" + h.sqlite_database("live-idle"), "--live-idle", "2")
    status, _, started = start(server, recording[:first], name="quiet")
    check(any(e["id"] == started["id"] for e in lobby(server)), "a quiet game in the lobby")
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline and any(e["id"] == started["id"] for e in lobby(server)):
        time.sleep(0.2)
    check(all(e["id"] != started["id"] for e in lobby(server)), "a quiet game is left")
    status, _, answer = piece(server, started["id"], started["token"], first, b"")
    check(status == 200 and answer.get("end", {}).get("state") == "left", f"the player hears it was left: {status} {answer}")
    status, _, answer = piece(server, started["id"], started["token"], first, recording[first:first + 50])
    check(status == 409, f"and it takes no more: {status} {answer}")
    check(server.stop() == 0, "the server stops")


def retry_after(fields):
    return int(fields.get("Retry-After", "0"))


def live_limits(h):
    """Each limit as a row: what fills it, then the one past it, with its status and Retry-After."""
    recording = h.games_of(h.TODAY, 1)[0]["body"]
    first = recording[:header_end(recording)]

    def games_per_address(server):
        for _ in range(2):
            start(server, first, source="127.0.0.3")
        return start(server, first, source="127.0.0.3")

    def games_per_key(server):
        for source in ("127.0.0.4", "127.0.0.5"):
            start(server, first, key="cd" * 16, source=source)
        return start(server, first, key="cd" * 16, source="127.0.0.6")

    def pieces_per_second(server):
        _, _, started = start(server, first, source="127.0.0.7")
        for _ in range(12):
            answer = piece(server, started["id"], started["token"], len(first), b"")
            if answer[0] != 200:
                return answer
        return answer

    def live_games(server):
        for n in range(3):
            start(server, first, source=f"127.0.1.{n + 1}")
        return start(server, first, source="127.0.1.9")

    def watchers(server):
        _, _, started = start(server, first, source="127.0.0.8")
        held = [Watcher(server, started["id"]) for _ in range(2)]
        for watcher in held:
            watcher.wait_for(lambda w: w.status == 200)
        extra = Watcher(server, started["id"])
        extra.wait_for(lambda w: w.status is not None)
        fields = dict(line.split(b": ", 1) for line in extra.head.split(b"\r\n")[1:])
        return extra.status, {"Retry-After": fields.get(b"Retry-After", b"0").decode()}, {"error": "seen"}

    rows = (("live games at once from one address", games_per_address, [], 429),
            ("live games at once of one player's key", games_per_key, [], 429),
            ("pieces a second", pieces_per_second, [], 429),
            ("live games in all", live_games, ["--live-games", "3"], 503),
            ("watchers of the server", watchers, ["--watchers", "2"], 503))
    for what, fill, options, wanted in rows:
        server = h.Server("sqlite:" + h.sqlite_database("limits"), "--rate", "200", *options)
        status, fields, answer = fill(server)
        check(status == wanted and retry_after(fields) > 0 and "error" in answer,
              f"{what}: {status} Retry-After {fields.get('Retry-After')} {answer}")
        check(server.stop() == 0, f"{what}: the server stops")


def live_shared(h):
    database = h.postgres_database("live_shared")
    if not database:
        skip("no PostgreSQL (VAULTRUN_TEST_POSTGRES)")
    one, two = h.Server(database, "--rate", "200"), h.Server(database, "--rate", "200")
    recording = h.games_of(h.TODAY, 1)[0]["body"]
    first = header_end(recording)
    status, _, started = start(one, recording[:first], name="far")
    check(status == 201, f"a game sent live to one server: {status}")
    check([e["id"] for e in lobby(two) if e["name"] == "far"] == [started["id"]], "the other server's lobby shows it")
    watcher = Watcher(two, started["id"])
    check(watcher.wait_for(lambda w: w.status == 200), "watched through the other")
    for offset, body in cuts(recording, 2000):
        status, _, answer = piece(one, started["id"], started["token"], offset, body)
        check(status == 200, f"piece at {offset}: {status} {answer}")
    check(answer.get("end", {}).get("state") == "taken", f"taken: {answer}")
    check(watcher.wait_for(lambda w: w.end is not None), "the other server's watcher hears the end")
    check(watcher.bytes == recording and watcher.end == answer["end"], f"... with every byte: {watcher.end}")
    watcher.close()
    for server in (one, two):
        check(server.stop() == 0, "the servers stop")
