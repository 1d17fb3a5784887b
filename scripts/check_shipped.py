#!/usr/bin/env python3
"""Checks that no program that ships links code of the tests.

    check_shipped.py <build folder>

A program ships when it is installed, or when it is one of the browser page's modules (the
programs of platforms/web/, which the site serves). CMake's file API (the codemodel, which the build asks for
as it is configured) gives each target its sources and the targets it depends on; a shipped
target breaks the rule when it, or any target it depends on, takes a source from the tests/
folder. Prints each breach and exits 1 when there is one.
"""
import json
import pathlib
import sys


def codemodel(build):
    reply = build / ".cmake" / "api" / "v1" / "reply"
    index = max(reply.glob("index-*.json"), default=None)
    if index is None:
        return None
    for entry in json.loads(index.read_text())["objects"]:
        if entry["kind"] == "codemodel":
            return reply, json.loads((reply / entry["jsonFile"]).read_text())
    return None


def targets_of(reply, model):
    targets = {}
    for configuration in model["configurations"][:1]:
        for target in configuration["targets"]:
            targets[target["id"]] = json.loads((reply / target["jsonFile"]).read_text())
    return targets


def test_sources(target, source_root):
    for source in target.get("sources", []):
        path = pathlib.PurePosixPath(source["path"])
        relative = path.relative_to(source_root) if path.is_absolute() and path.is_relative_to(source_root) else path
        if relative.parts and relative.parts[0] == "tests":
            yield relative.as_posix()


def ships(target):
    return "install" in target or (target["type"] == "EXECUTABLE" and target["paths"]["source"] == "platforms/web")


def breaches(targets, source_root):
    for target in targets.values():
        if not ships(target):
            continue
        seen, waiting = set(), [target["id"]]
        while waiting:
            current = targets[waiting.pop()]
            if current["id"] in seen:
                continue
            seen.add(current["id"])
            waiting += [dependency["id"] for dependency in current.get("dependencies", [])]
            through = "" if current is target else f" (through {current['name']})"
            for source in test_sources(current, source_root):
                yield f"{target['name']} ships and links {source}{through}"


def main():
    build = pathlib.Path(sys.argv[1])
    found = codemodel(build)
    if found is None:
        print(f"no CMake file API reply in {build}: configure it again")
        return 1
    reply, model = found
    source_root = pathlib.PurePosixPath(model["paths"]["source"])
    targets = targets_of(reply, model)
    shipped = sorted(t["name"] for t in targets.values() if ships(t))
    if not shipped:
        print("no installed program in the build")
        return 1
    found_breaches = list(breaches(targets, source_root))
    for breach in found_breaches:
        print(breach)
    if not found_breaches:
        print("shipped, linking nothing of tests/: " + ", ".join(shipped))
    return 1 if found_breaches else 0


if __name__ == "__main__":
    sys.exit(main())
