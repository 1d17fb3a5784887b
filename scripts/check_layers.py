#!/usr/bin/env python3
"""Checks every #include of the game's folders against the layering table of docs/architecture.md.

    check_layers.py <source folder>

The table's rows name a folder, what files there may include (folders, or single headers), and
which of the platform's headers they may include: "yes" (any), "no", or the ones named. A file
belongs to the longest folder of the table that holds it, and so does a header it includes. Prints
each include that breaks the table and exits 1 when there is one.
"""
import pathlib
import re
import sys

# The platform's headers: the terminal, the clock, processes, signals, files, and the platforms the
# devices are written for. Only the folders whose row allows them may include them.
PLATFORM_HEADERS = re.compile(
    r"^(termios\.h|unistd\.h|poll\.h|fcntl\.h|signal\.h|csignal|chrono|ctime|thread|sys/.*|windows\.h|"
    r"emscripten.*|fstream|filesystem)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def read_table(architecture):
    """The rows of the table under "## Layering": folder -> (allowed entries, platform headers allowed:
    True for any, else the set of those named)."""
    rows, in_section = {}, False
    for line in architecture.read_text().splitlines():
        if line.startswith("## "):
            in_section = line.strip() == "## Layering"
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if not in_section or len(cells) != 3 or not cells[0].startswith("`"):
            continue
        folder = cells[0].strip("`")
        allowed = re.findall(r"`([^`]+)`", cells[1])
        platform = cells[2].lower().startswith("yes") or set(re.findall(r"`<([^>`]+)>`", cells[2]))
        rows[folder] = (allowed, platform)
    return rows


def folder_of(path, folders):
    holding = [folder for folder in folders if path.startswith(folder)]
    return max(holding, key=len) if holding else None


def breaches(root, rows):
    for folder in rows:
        for source in sorted((root / folder).glob("*")):
            if source.suffix not in (".h", ".cpp"):
                continue
            relative = source.relative_to(root).as_posix()
            if folder_of(relative, rows) != folder:
                continue
            allowed, platform = rows[folder]
            for number, line in enumerate(source.read_text().splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                kind, header = match.groups()
                if kind == "<":
                    if PLATFORM_HEADERS.match(header) and platform is not True and header not in platform:
                        yield f"{relative}:{number}: <{header}> is the platform's; {folder} may not include it"
                elif header not in allowed and folder_of(header, rows) not in allowed:
                    yield f"{relative}:{number}: {folder} may not include {header}"


def main():
    root = pathlib.Path(sys.argv[1])
    rows = read_table(root / "docs" / "architecture.md")
    if not rows:
        print("no layering table in docs/architecture.md")
        return 1
    found = list(breaches(root, rows))
    for breach in found:
        print(breach)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
