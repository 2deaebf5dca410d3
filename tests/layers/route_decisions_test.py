#!/usr/bin/env python3
"""Only the pair plan decides a route: outside engine/pair_plan.{h,cpp} and
the one dispatcher (engine/file_pair.cpp), no source of the tool, the
desktop program or the Python module names a route or reads a plan's
route; they ask the plan's questions instead.

Usage: route_decisions_test.py SOURCE_DIR
"""
import pathlib
import re
import sys

ALLOWED = {"engine/pair_plan.h", "engine/pair_plan.cpp", "engine/file_pair.cpp"}
FOLDERS = ("engine", "cli", "python", "ui")
SUFFIXES = {".h", ".hpp", ".cpp", ".py"}
# A route named, a plan's route read, or the route taken from the names.
MENTION = re.compile(r"\bRoute::|(?:\.|->)route\b|\bRouteByNames\b")


def mentions(root):
    """(path, line number, line) of every mention outside ALLOWED."""
    found = []
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in SUFFIXES or not path.is_file():
                continue
            name = path.relative_to(root).as_posix()
            if name in ALLOWED:
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), 1):
                if MENTION.search(line):
                    found.append((name, number, line.strip()))
    return found


def main():
    root = pathlib.Path(sys.argv[1])
    for allowed in sorted(ALLOWED):
        # A renamed plan or dispatcher would let everything through unseen.
        if not (root / allowed).is_file():
            print(f"missing {allowed}: update ALLOWED in {pathlib.Path(__file__).name}")
            return 1
    if not re.search(r"\bRoute::", (root / "engine/file_pair.cpp").read_text(encoding="utf-8")):
        print("engine/file_pair.cpp no longer dispatches on the route: update ALLOWED")
        return 1
    found = mentions(root)
    for name, number, line in found:
        print(f"{name}:{number}: decides a route outside the pair plan: {line}")
    if found:
        print("ask the plan (engine/pair_plan.h) a question instead")
        return 1
    print("the route is decided by the pair plan alone")
    return 0


if __name__ == "__main__":
    sys.exit(main())
