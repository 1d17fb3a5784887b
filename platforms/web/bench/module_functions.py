#!/usr/bin/env python3
"""The largest functions of a WebAssembly module, by the bytes of their bodies, for
docs/performance.md: names come from the module's name section, which a link with
--profiling-funcs keeps (the shipped module has none; link a copy so to read its names).
    python3 module_functions.py MODULE.wasm [COUNT]"""
import sys


def leb(data, at):
    value, shift = 0, 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def sections(data):
    at = 8
    while at < len(data):
        kind = data[at]
        size, at = leb(data, at + 1)
        yield kind, data[at:at + size]
        at += size


def short(name):
    """The name without its namespaces' noise, its template arguments and its parameters."""
    name = name.replace("(anonymous namespace)::", "").replace("std::__2::", "std::")
    plain, depth = "", 0
    for c in name:
        depth += c == "<"
        if depth == 0:
            plain += c
        depth -= c == ">" and depth > 0
    return plain.split("(")[0] if not plain.startswith("(") else plain


def main():
    path, count = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 20
    data = open(path, "rb").read()
    imported, bodies, names = 0, [], {}
    for kind, body in sections(data):
        if kind == 2:  # imports: functions imported take the first indices
            entries, at = leb(body, 0)
            for _ in range(entries):
                for _ in range(2):
                    length, at = leb(body, at)
                    at += length
                what = body[at]
                at += 1
                if what == 0:
                    imported += 1
                    _, at = leb(body, at)
                elif what == 1:
                    at += 1
                    flags, at = leb(body, at)
                    _, at = leb(body, at)
                    if flags & 1:
                        _, at = leb(body, at)
                elif what == 2:
                    flags, at = leb(body, at)
                    _, at = leb(body, at)
                    if flags & 1:
                        _, at = leb(body, at)
                elif what == 3:
                    at += 2
                else:
                    _, at = leb(body, at + 1)
        elif kind == 10:
            entries, at = leb(body, 0)
            for _ in range(entries):
                size, at = leb(body, at)
                bodies.append(size)
                at += size
        elif kind == 0:
            length, at = leb(body, 0)
            if body[at:at + length] != b"name":
                continue
            at += length
            while at < len(body):
                sub, at = body[at], at + 1
                size, at = leb(body, at)
                end = at + size
                if sub == 1:
                    entries, at = leb(body, at)
                    for _ in range(entries):
                        index, at = leb(body, at)
                        length, at = leb(body, at)
                        names[index] = body[at:at + length].decode("utf-8", "replace")
                        at += length
                at = end
    total = sum(bodies)
    print(f"{path}: {len(data)} bytes, {len(bodies)} functions, {total} bytes of code")
    print("| function | bytes |\n|---|---|")
    for index, size in sorted(enumerate(bodies), key=lambda item: -item[1])[:count]:
        print(f"| `{short(names.get(imported + index, f'#{imported + index}'))}` | {size} |")


main()
