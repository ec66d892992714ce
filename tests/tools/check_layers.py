#!/usr/bin/env python3
"""Checks the source layers: a file under src/ includes only its own folder's
headers and those of the folders below it, and no two folders (sub-folders
included) include each other, directly or round a longer circle.

Usage: check_layers.py SRC_DIR     (exit 1 and a list of the offending lines)
"""
import os
import re
import sys

# Lowest first. platform/ holds the headless definitions of the seam and may
# include anything; window code (*_win.*, *_dlg.*) keeps its folder's layer.
LAYERS = ["ui", "base", "model", "forcefield", "calc", "build", "analysis",
          "graphics", "formats", "files", "search", "edit", "shell", "platform"]
RANK = {name: i for i, name in enumerate(LAYERS)}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    return os.path.dirname(path)


def main(src):
    bad = []
    edges = {}
    for root, _, files in os.walk(src):
        for name in sorted(files):
            path = os.path.relpath(os.path.join(root, name), src)
            top = path.split(os.sep)[0]
            if top not in RANK:
                bad.append(f"{path}: folder '{top}' is not a known layer")
                continue
            with open(os.path.join(src, path), encoding="utf-8", errors="replace") as f:
                for n, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    inc = m.group(1)
                    if inc.startswith("../resources/"):
                        continue
                    if "/" not in inc:
                        inc = os.path.join(folder_of(path), inc)
                    target = inc.split("/")[0]
                    if target not in RANK:
                        bad.append(f"{path}:{n}: includes '{m.group(1)}' outside the layers")
                        continue
                    if RANK[target] > RANK[top]:
                        bad.append(f"{path}:{n}: '{top}' includes upward into '{m.group(1)}'")
                    a, b = folder_of(path), folder_of(inc)
                    if a != b:
                        edges.setdefault(a, set()).add(b)
    # Circles between folders, sub-folders included.
    state = {}

    def visit(node, stack):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == 1:
                cycle = stack[stack.index(nxt):] + [nxt]
                bad.append("folders include each other: " + " -> ".join(cycle))
            elif nxt not in state:
                visit(nxt, stack)
        stack.pop()
        state[node] = 2

    for node in sorted(edges):
        if node not in state:
            visit(node, [])
    for line in bad:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "src"))
