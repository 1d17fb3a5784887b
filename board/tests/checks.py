"""What the board's scripted tests share: a check that fails the run but lets it go on, and a skip
(exit 77), which under CI, or after a check failed, fails instead."""
import os
import sys

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)
    return condition


def skip(why):
    print("skipped:", why)
    sys.exit(1 if os.environ.get("CI") or failures else 77)
