#!/usr/bin/python3
"""The distance-geometry and deterministic searches against the KQFX search
on the same structures: vxcalc --search with --search-kind kqfx, dg and fast
(MMFF94, default settings, the dialogs' moments comparison for dg and fast),
then per molecule the lowest energy of each, the time, and which of the
KQFX search's distinct energies within WINDOW kcal/mol of its lowest the
other search found too (within 0.01 kcal/mol).

Usage: python3 tests/tools/dg_compare.py VXCALC FILE.sdf [FILE.sdf ...]
"""
import json
import subprocess
import sys
import tempfile

WINDOW = 1.0


def run(vxcalc, kind, path):
    with tempfile.TemporaryDirectory() as d:
        res = subprocess.run([vxcalc, "--ff", "mmff94", "--search", "--search-kind", kind, "--outdir", d, "--json",
                              path], capture_output=True, text=True, check=True)
    rec = json.loads([l for l in res.stdout.splitlines() if l.startswith("{")][0])["search"]
    return [c["energy"] for c in rec["conformers"]], rec["seconds"], rec["message"]


def levels(es):
    out = []
    for e in es:
        if e < es[0] + WINDOW and (not out or e - out[-1] > 0.005):
            out.append(e)
    return out


def main(vxcalc, files):
    for path in files:
        ek, tk, _ = run(vxcalc, "kqfx", path)
        want = levels(ek)
        line = "%s: kqfx min %.3f (%d levels within %.1f, %.1f s)" % (path.split("/")[-1], ek[0], len(want), WINDOW, tk)
        for kind in ("dg", "fast"):
            es, t, msg = run(vxcalc, kind, path)
            if not es:
                line += "; %s: %s" % (kind, msg)
                continue
            found = sum(any(abs(e - w) < 0.01 for e in es) for w in want)
            line += "; %s min %.3f (%+.3f), %d/%d levels, %.1f s" % (kind, es[0], es[0] - ek[0], found, len(want), t)
        print(line, flush=True)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
