#!/usr/bin/env python3
"""Hosting the board, one scenario a run:

    hosting_test.py serve_script SOURCE DAILY_GAMES SCRATCH
    hosting_test.py package BUILD DAILY_GAMES SCRATCH VERSION hardened|unhardened

serve_script  ./serve.sh: a port that is taken refused before any build; then the page and its
              board on another port, a line a stage, SQLite in the player's state folder as it says (an
              older board moved there out of the kept games' folder), and Ctrl-C
              (SIGINT to its process group) answering the game in flight before it ends
package       the vaultrun-server package CPack makes: its files, lintian, the unit checked by
              systemd-analyze (verify, and an exposure of 2.0 or less), installed with apt-get and
              purged (as root, one run on the machine at a time); the unit's ExecStart run as systemd runs it, which says READY=1 on
              NOTIFY_SOCKET only once its port answers, serves the packaged page, takes a daily game
              into its state folder and says STOPPING=1 on SIGTERM; a database it cannot open and a
              port that is taken each give one line and a non-zero exit

The games are played by DAILY_GAMES on the daily dungeon of a fixed day (VAULTRUN_TODAY). Every
wait is bounded in time. Exit 77: skipped (no site built, no root for apt-get), except under CI,
where that fails.
"""
import fcntl
import http.client
import os
import random
import re
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time

from checks import check, failures, skip

TODAY = "2026-03-14"
# Where runs of this test on one machine take turns at the machine-wide install.
INSTALL_LOCK = "/run/lock/vaultrun-server-package.lock"
scenario, where, daily_games, scratch = sys.argv[1:5]
shutil.rmtree(scratch, ignore_errors=True)
os.makedirs(scratch)


def daily_game():
    folder = os.path.join(scratch, "games")
    subprocess.run([daily_games, TODAY, "1", folder, "60"], check=True, timeout=120)
    name = open(os.path.join(folder, "games.tsv")).readline().split("\t")[0]
    return open(os.path.join(folder, name), "rb").read()


def free_port():
    """A free port below the system's ephemeral range, where the other tests' servers and clients
    take theirs (port 0): it stays free while ./serve.sh builds for a while before it listens."""
    low = int(open("/proc/sys/net/ipv4/ip_local_port_range").read().split()[0])
    for port in random.sample(range(max(1024, low - 12000), low), 200):
        with socket.socket() as probe:
            try:
                probe.bind(("127.0.0.1", port))
                return port
            except OSError:
                continue
    raise RuntimeError("no free port below the ephemeral range")


def request(port, method, path, body=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    try:
        connection.request(method, path, body=body)
        response = connection.getresponse()
        return response.status, response.read()
    finally:
        connection.close()


def send_in_flight(port, body, stop):
    """A game whose body is half sent when STOP is called: the answer the server gives it."""
    with socket.create_connection(("127.0.0.1", port), timeout=30) as client:
        client.sendall(b"POST /api/games?name=host HTTP/1.1\r\nHost: board\r\nContent-Length: %d\r\n\r\n" % len(body))
        client.sendall(body[:len(body) // 2])
        time.sleep(0.3)
        stop()
        time.sleep(0.3)
        client.sendall(body[len(body) // 2:])
        answer = b""
        while not answer.endswith(b"}") and len(answer) < 65536:
            part = client.recv(65536)
            if not part:
                break
            answer += part
        return answer


def games_in(database):
    with sqlite3.connect(database) as board:
        return board.execute("SELECT count(*) FROM games").fetchone()[0]


def ended_within(process, seconds):
    try:
        return process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=30)
        return None


# --- ./serve.sh ---

def serve_script():
    source = where
    if not os.path.exists(os.path.join(source, "build-web", "site", "index.html")) and not shutil.which("emcc"):
        skip("no emscripten to build the page with")
    home = os.path.join(scratch, "home")
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("VAULTRUN_DATA", "VAULTRUN_DATABASE", "XDG_DATA_HOME", "XDG_STATE_HOME", "STATE_DIRECTORY")}
    environment.update(HOME=home, VAULTRUN_TODAY=TODAY)
    serve = os.path.join(source, "serve.sh")

    with socket.socket() as taken:
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        port = taken.getsockname()[1]
        started = time.monotonic()
        done = subprocess.run([serve], env=dict(environment, PORT=str(port)), capture_output=True, text=True, timeout=60)
        check(done.returncode != 0 and f"port {port} is taken" in done.stderr and
              done.stderr.count("\n") == 1, f"a taken port: {done.returncode} {done.stderr!r}")
        check(time.monotonic() - started < 30 and "web.sh" not in done.stdout, "a taken port stops it before the builds")
    done = subprocess.run([serve], env=dict(environment, PORT="8o8o"), capture_output=True, text=True, timeout=60)
    check(done.returncode != 0 and "PORT must be a number" in done.stderr, f"a PORT not a number: {done.stderr!r}")

    # Without root and without emscripten (a PATH of every tool it looks for but emcc), it names
    # what to install, in one line, and installs nothing.
    tools = os.path.join(scratch, "tools")
    os.makedirs(tools)
    for tool in ("bash", "dirname", "cmake", "c++", "pkg-config", "dpkg-query", "grep", "node", "npm", "id", "apt-get"):
        if shutil.which(tool):
            os.symlink(shutil.which(tool), os.path.join(tools, tool))
    unprivileged = [shutil.which("setpriv"), "--reuid=65534", "--regid=65534", "--clear-groups"] if os.geteuid() == 0 else []
    done = subprocess.run(unprivileged + [serve], env=dict(environment, PATH=tools), capture_output=True, text=True, timeout=60)
    check(done.returncode != 0 and done.stderr.count("\n") == 1 and "emscripten needed" in done.stderr and
          "sudo apt-get install emscripten" in done.stderr, f"no emscripten, no root: {done.stderr!r}")

    # A board an earlier ./serve.sh kept among the kept games (an empty file is an empty SQLite
    # database) moves out of their folder with its journal, and it says so.
    kept = os.path.join(home, ".local", "share", "vaultrun")
    os.makedirs(kept)
    for part in ("board.sqlite", "board.sqlite-wal", "board.sqlite-shm"):
        open(os.path.join(kept, part), "w").close()

    port = free_port()
    game = daily_game()
    log = open(os.path.join(scratch, "serve.log"), "w")
    process = subprocess.Popen([serve], env=dict(environment, PORT=str(port)), stdout=subprocess.PIPE,
                               stderr=log, text=True, start_new_session=True)
    said = []
    deadline = time.monotonic() + 900  # the first build of the page and the server
    while time.monotonic() < deadline:
        line = process.stdout.readline()
        if not line:
            break
        said.append(line)
        if "listening on" in line:
            break
    database = os.path.join(home, ".local", "state", "vaultrun", "board.sqlite")
    if not check(said and f"listening on 127.0.0.1:{port}" in said[-1],
                 f"serve.sh serves: {''.join(said[-5:])}; it said: {open(os.path.join(scratch, 'serve.log')).read()[-2000:]}"):
        process.kill()
        return
    check(any(f"http://127.0.0.1:{port}/" in line and database in line for line in said),
          f"serve.sh says where the board is kept: {''.join(said[-3:])}")
    check(any(line.startswith("serve.sh: moved the board from") for line in said) and os.listdir(kept) == [],
          f"the old board moved out of the kept games' folder: {os.listdir(kept)} {''.join(said[:6])}")
    log.flush()
    errors = open(log.name).read().splitlines()
    stages = [line for line in errors if line.startswith("serve.sh: building") or line.startswith("serve.sh: configuring")]
    check(stages and all("build/serve.log" in line for line in stages) and len(stages) <= 3 and len(said) < 6 and
          os.path.getsize(os.path.join(source, "build", "serve.log")) > 0,
          f"serve.sh says a line a stage, the builds' lines in its log: {''.join(said)} {errors}")
    index = open(os.path.join(source, "build-web", "site", "index.html"), "rb").read()
    check(request(port, "GET", "/") == (200, index), "the page at /")
    check(request(port, "GET", "/api/health")[0] == 200, "its board answers")

    answer = send_in_flight(port, game, lambda: os.killpg(process.pid, signal.SIGINT))
    check(answer.startswith(b"HTTP/1.1 201"), f"Ctrl-C: the game in flight taken: {answer[:60]!r}")
    check(ended_within(process, 5) == 0, "Ctrl-C stops it within 5 s, with 0")
    check(os.path.exists(database) and games_in(database) == 1, "the game is in the state folder's board.sqlite")


# --- the package ---

def unit_settings(unit_text):
    """The unit's [Service] settings, each name with its values in order."""
    settings, section = {}, ""
    for line in unit_text.splitlines():
        line = line.strip()
        if line.startswith("["):
            section = line
        elif section == "[Service]" and "=" in line and not line.startswith("#"):
            name, value = line.split("=", 1)
            settings.setdefault(name, []).append(value)
    return settings


def environment_file(text):
    """NAME=VALUE lines, as systemd reads an environment file; comments and blanks skipped."""
    values = {}
    for line in text.splitlines():
        line = line.strip()
        if line and not line.startswith("#") and "=" in line:
            name, value = line.split("=", 1)
            values[name] = value
    return values


class Notices:
    """A NOTIFY_SOCKET of its own, in a short folder: a socket's path has room for 107 bytes."""
    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="vr-", dir="/tmp")
        self.path = os.path.join(self.folder, "notify")
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.socket.bind(self.path)

    def fill(self):
        """Its queue filled, so that the server waits in its first notice until the test reads."""
        with socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM) as filler:
            filler.setblocking(False)
            for _ in range(100_000):
                try:
                    filler.sendto(b"filler", self.path)
                except BlockingIOError:
                    return

    def next(self, seconds):
        """The next notice but the test's own fillers, or "" when none comes in time."""
        self.socket.settimeout(seconds)
        try:
            for _ in range(100_000):
                notice = self.socket.recv(4096).decode()
                if notice != "filler":
                    return notice
        except socket.timeout:
            pass
        return ""

    def close(self):
        self.socket.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def port_answers(port, seconds):
    """Whether the port takes a connection within SECONDS (the system takes it, once listening)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=5).close()
            return True
        except OSError:
            time.sleep(0.05)
    return False


def run_service(root, game, label):
    """The unit's ExecStart as systemd runs it, its paths under ROOT ("" once installed)."""
    unit = unit_settings(open(root + "/lib/systemd/system/vaultrun-server.service").read())
    environment = {"PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C.UTF-8",
                   "VAULTRUN_TODAY": TODAY}
    for assignment in unit.get("Environment", []):
        name, value = assignment.split("=", 1)
        environment[name] = root + value if value.startswith("/") else value
    for path in unit.get("EnvironmentFile", []):
        path = root + path.lstrip("-")
        if os.path.exists(path):
            environment.update(environment_file(open(path).read()))
    state = os.path.join(scratch, f"state-{label}")
    os.makedirs(state)
    port = free_port()
    notices = Notices()
    environment.update(STATE_DIRECTORY=state, VAULTRUN_LISTEN=f"127.0.0.1:{port}", NOTIFY_SOCKET=notices.path)
    command = unit["ExecStart"][0].split()
    command[0] = root + command[0]
    log = open(os.path.join(scratch, f"service-{label}.log"), "w")
    # The server waits in READY=1 until the queue is read: its port must answer meanwhile.
    notices.fill()
    process = subprocess.Popen(command, env=environment, stdout=log, stderr=subprocess.STDOUT)
    try:
        check(port_answers(port, 30), f"{label}: its port answers before it says READY=1")
        ready = notices.next(60)
        check(ready == "READY=1", f"{label}: READY=1 ({ready!r})")
        check(request(port, "GET", "/api/health")[0] == 200, f"{label}: its database answers once ready")
        site = root + "/usr/share/games/vaultrun-server/site"
        for page in ("index.html", "editor.html"):
            check(request(port, "GET", "/" + page)[1] == open(os.path.join(site, page), "rb").read(),
                  f"{label}: the packaged {page}")
        status, answer = request(port, "POST", "/api/games?name=host", game)
        check(status == 201, f"{label}: a daily game taken: {status} {answer[:200]!r}")
        check(games_in(os.path.join(state, "board.sqlite")) == 1, f"{label}: the game in the state folder's board.sqlite")

        # Another on the same port, and one whose database cannot be opened.
        for what, change in (("a taken port", {}), ("no database", {"VAULTRUN_DATABASE": "sqlite:/nonexistent/board.sqlite"})):
            other = dict(environment, NOTIFY_SOCKET="", **change)
            if change:
                other["VAULTRUN_LISTEN"] = f"127.0.0.1:{free_port()}"
            done = subprocess.run(command, env=other, capture_output=True, text=True, timeout=60)
            check(done.returncode != 0 and done.stderr.count("\n") == 1, f"{label}, {what}: {done.returncode} {done.stderr!r}")

        process.send_signal(signal.SIGTERM)
        stopping = notices.next(10)
        check(stopping == "STOPPING=1", f"{label}: STOPPING=1 on SIGTERM ({stopping!r})")
        check(ended_within(process, 10) == 0, f"{label}: SIGTERM ends it with 0")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait(timeout=30)
        notices.close()


def security(root):
    """systemd-analyze's exposure of the unit, and the lines of what is still exposed."""
    done = subprocess.run(["systemd-analyze", "security", "--offline=yes", "--threshold=20", f"--root={root}",
                           "vaultrun-server.service"], capture_output=True, text=True, timeout=60)
    figure = re.search(r"Overall exposure level for vaultrun-server\.service: (\d+\.\d)", done.stdout)
    exposed = [re.sub(r"\s{2,}", "  ", line).strip() for line in done.stdout.splitlines() if line.startswith("✗")]
    return done.returncode, float(figure.group(1)) if figure else None, exposed


def have(tool, package):
    if shutil.which(tool):
        return True
    if os.environ.get("CI"):
        check(False, f"{tool} ({package}) is not installed")
    else:
        print(f"hosting_test: {tool} ({package}) is not installed; its check is left out")
    return False


# Where deb-systemd-helper enables the unit, systemd running or not.
ENABLED = "/etc/systemd/system/multi-user.target.wants/vaultrun-server.service"


def maintainer_scripts(control_tar):
    """The package's maintainer scripts, each with its mode and text."""
    import io
    import tarfile
    scripts = {}
    with tarfile.open(fileobj=io.BytesIO(control_tar)) as control:
        for member in control.getmembers():
            name = os.path.basename(member.name)
            if name in ("preinst", "postinst", "prerm", "postrm"):
                scripts[name] = (member.mode, control.extractfile(member).read().decode())
    return scripts


class no_service_started:
    """Installing starts the service where systemd runs: the test's machine is not a board, so the
    start is forbidden as a host's policy would (policy-rc.d, which deb-systemd-invoke honours);
    a policy already there is left as it is."""
    policy = "/usr/sbin/policy-rc.d"

    def __enter__(self):
        self.made = not os.path.exists(self.policy)
        if self.made:
            with open(self.policy, "w") as policy:
                policy.write("#!/bin/sh\n# vaultrun-server's package test: no service starts while it installs\nexit 101\n")
            os.chmod(self.policy, 0o755)

    def __exit__(self, *_):
        if self.made:
            os.remove(self.policy)
        running = subprocess.run(["pgrep", "-f", "^/usr/games/vaultrun-server"], capture_output=True).returncode == 0
        check(not running, "no board left running by the install")


def package():
    build, version, hardening = where, sys.argv[5], sys.argv[6]
    cache = open(os.path.join(build, "CMakeCache.txt")).read()
    site = re.search(r"^VAULTRUN_SITE_DIR:PATH=(.*)$", cache, re.M).group(1)
    if not os.path.exists(os.path.join(site, "index.html")):
        skip(f"no site in {site} to package: ./web.sh builds it")
    made = subprocess.run(["cpack", "-G", "DEB", "-B", os.path.join(scratch, "deb"), "--config",
                           os.path.join(build, "CPackConfig.cmake")], capture_output=True, text=True, timeout=300)
    architecture = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
    deb = os.path.join(scratch, "deb", f"vaultrun-server_{version}_{architecture}.deb")
    game_deb = os.path.join(scratch, "deb", f"vaultrun_{version}_{architecture}.deb")
    if not check(made.returncode == 0 and os.path.exists(deb), f"cpack made the server's package: {made.stdout}{made.stderr}"):
        return

    listing = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True).stdout.splitlines()
    files = sorted(line.split()[5] for line in listing if not line.startswith("d"))
    site_files = sorted("./usr/share/games/vaultrun-server/site/" + os.path.relpath(os.path.join(folder, name), site)
                        for folder, _, names in os.walk(site) for name in names)
    expected = sorted(["./etc/default/vaultrun-server", "./lib/systemd/system/vaultrun-server.service",
                       "./usr/games/vaultrun-server", "./usr/share/doc/vaultrun-server/changelog.gz",
                       "./usr/share/doc/vaultrun-server/copyright", "./usr/share/man/man6/vaultrun-server.6.gz"] + site_files)
    check(files == expected, f"the package holds: {sorted(set(files) ^ set(expected))} apart from what it should")
    check(all(line.split()[1] == "root/root" for line in listing), "every file owned by root")
    control = subprocess.run(["dpkg-deb", "--ctrl-tarfile", deb], capture_output=True).stdout
    check(b"/etc/default/vaultrun-server" in control and b"conffiles" in control, "its settings file is a conffile")
    scripts = maintainer_scripts(control)
    check(sorted(scripts) == ["postinst", "postrm", "prerm"] and all(mode == 0o755 for mode, _ in scripts.values()),
          f"its maintainer scripts: {scripts.keys()}")
    check("deb-systemd-invoke" in scripts.get("postinst", (0, ""))[1] and "deb-systemd-helper" in scripts.get("postrm", (0, ""))[1]
          and "/var/lib/private/vaultrun-server" in scripts.get("postrm", (0, ""))[1],
          "the scripts start and stop the service as dh_installsystemd's do, and purge forgets its state")
    depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], capture_output=True, text=True).stdout
    check(all(library in depends for library in ("libpq5", "libsqlite3-0", "libsystemd0", "libicu")), f"its dependencies: {depends}")
    game_depends = subprocess.run(["dpkg-deb", "-f", game_deb, "Depends"], capture_output=True, text=True).stdout
    check(not re.search(r"libpq|sqlite|httplib|boost|libsystemd|libicu", game_depends), f"the game's package gains none: {game_depends}")

    if have("lintian", "lintian"):
        linted = subprocess.run(["lintian", "--display-info", "--fail-on", "error,warning", deb],
                                capture_output=True, text=True, timeout=300)
        check(linted.returncode == 0, f"lintian: {linted.stdout}{linted.stderr}")
        check(hardening != "hardened" or "hardening-" not in linted.stdout, f"lintian finds it not hardened: {linted.stdout}")

    root = os.path.join(scratch, "root")
    subprocess.run(["dpkg", "-x", deb, root], check=True)
    changelog = subprocess.run(["zcat", root + "/usr/share/doc/vaultrun-server/changelog.gz"], capture_output=True, text=True).stdout
    check(changelog.startswith(f"vaultrun-server ({version}) unstable; urgency=medium"), "the changelog starts with this version")
    warnings = subprocess.run(["man", "--warnings", "-l", root + "/usr/share/man/man6/vaultrun-server.6.gz"],
                              capture_output=True, text=True, env=dict(os.environ, MANWIDTH="80")).stderr
    check(warnings == "", f"the manual page: {warnings}")
    # Only the builds players get are hardened (Release, RelWithDebInfo), as the game's package test says.
    if hardening == "hardened" and have("hardening-check", "devscripts"):
        hardened = subprocess.run(["hardening-check", "--nocfprotection", root + "/usr/games/vaultrun-server"],
                                  capture_output=True, text=True)
        check(hardened.returncode == 0, f"hardening-check: {hardened.stdout}")
    # Every variable the server reads, each commented out with its default.
    settings = open(root + "/etc/default/vaultrun-server").read()
    helped = set(re.findall(r"VAULTRUN_[A-Z_]+", subprocess.run([root + "/usr/games/vaultrun-server", "--help"],
                                                                 capture_output=True, text=True).stdout))
    commented = set(re.findall(r"^#(VAULTRUN_[A-Z_]+)=", settings, re.M))
    check(len(helped) == 13 and commented == helped and not environment_file(settings),
          f"the settings file: {sorted(commented)} commented, the server reads {sorted(helped)}")

    if have("systemd-analyze", "systemd"):
        units = os.path.join(root, "lib", "systemd", "system")
        for folder in ("/lib/systemd/system", "/usr/lib/systemd/system"):
            if os.path.isdir(folder):
                for name in os.listdir(folder):
                    if not os.path.exists(os.path.join(units, name)) and os.path.isfile(os.path.join(folder, name)):
                        shutil.copy(os.path.join(folder, name), units)
        verified = subprocess.run(["systemd-analyze", "verify", f"--root={root}", "/lib/systemd/system/vaultrun-server.service"],
                                  capture_output=True, text=True, timeout=60,
                                  env=dict(os.environ, MANPATH=root + "/usr/share/man"))
        check(verified.returncode == 0 and verified.stderr.strip() == "", f"systemd-analyze verify: {verified.stderr}")
        code, exposure, exposed = security(root)
        print(f"exposure {exposure}; still exposed:", *exposed, sep="\n  ")
        check(code == 0 and exposure is not None and exposure <= 2.0, f"the unit's exposure: {exposure} (exit {code})")

    game = daily_game()
    run_service(root, game, "unpacked")
    if os.geteuid() != 0:
        skip("not root: the package is not installed with apt-get")
    with machine_lock(INSTALL_LOCK, 600):
        install_and_purge(deb, game)


def machine_lock(path, seconds):
    """Held by one run on this machine at a time, waited on for at most this long: the package is
    installed machine-wide, so two runs that met there would install and purge it under each other."""
    lock = open(path, "a")
    deadline = time.monotonic() + seconds
    while True:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return lock  # the lock goes with the file, closed at the end of the with block
        except BlockingIOError:
            if time.monotonic() > deadline:
                raise RuntimeError(f"{path} still held by another run after {seconds} s")
            time.sleep(1)


def install_and_purge(deb, game):
    if subprocess.run(["dpkg-query", "-W", "vaultrun-server"], capture_output=True).returncode == 0:
        skip("vaultrun-server is installed here already: left as it is")
    apt = ["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=600"]
    with no_service_started():
        installed = subprocess.run(apt + ["install", os.path.abspath(deb)], capture_output=True, text=True, timeout=600,
                                   env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        if check(installed.returncode == 0, f"apt-get install: {installed.stdout[-2000:]}{installed.stderr}"):
            try:
                conffiles = subprocess.run(["dpkg-query", "-W", "-f=${Conffiles}", "vaultrun-server"], capture_output=True, text=True).stdout
                check("/etc/default/vaultrun-server" in conffiles, f"installed, its conffile: {conffiles!r}")
                check(os.path.islink(ENABLED), "installing enables the service")
                run_service("", game, "installed")
                # The state the service leaves, as a dynamic user's is kept.
                os.makedirs("/var/lib/private/vaultrun-server", exist_ok=True)
                if not os.path.lexists("/var/lib/vaultrun-server"):
                    os.symlink("private/vaultrun-server", "/var/lib/vaultrun-server")
            finally:
                purged = subprocess.run(apt + ["purge", "vaultrun-server"], capture_output=True, text=True, timeout=600)
                check(purged.returncode == 0 and not os.path.exists("/etc/default/vaultrun-server") and
                      not os.path.exists("/usr/games/vaultrun-server"), f"apt-get purge: {purged.stderr}")
                check(not os.path.lexists(ENABLED) and not os.path.lexists("/var/lib/vaultrun-server") and
                      not os.path.exists("/var/lib/private/vaultrun-server"), "purging forgets the service and its state")


{"serve_script": serve_script, "package": package}[scenario]()
if failures:
    print(f"{scenario}: {len(failures)} checks fail")
    sys.exit(1)
print(f"{scenario}: all checks pass")
