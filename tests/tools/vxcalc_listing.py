#!/usr/bin/python3
"""The log of vxcalc --listing follows the print level: at "min" (the
default) no term table, at "full" one line per term and per pair.

  python3 tests/tools/vxcalc_listing.py VXCALC STRUCTURE
"""
import os
import subprocess
import sys
import tempfile


def log_of(vxcalc, structure, extra):
    with tempfile.TemporaryDirectory() as d:
        log = os.path.join(d, "voran.out")
        r = subprocess.run([vxcalc, "--ff", "mmff94", "--energy", "--json", "--listing", log] + extra + [structure],
                           capture_output=True, text=True)
        text = open(log).read() if os.path.exists(log) else ""
        return r.returncode, text


def main():
    vxcalc, structure = sys.argv[1], sys.argv[2]
    failures = []
    for extra, tables in (([], False), (["--print", "min"], False), (["--print", "full"], True)):
        code, text = log_of(vxcalc, structure, extra)
        has = "Bond Terms" in text and "VDW Terms - MMFF Buffered 14-7 Potential" in text
        pair_lines = sum(1 for line in text.splitlines() if line.startswith("VDW"))
        if code != 0 or has != tables or (pair_lines > 0) != tables:
            failures.append(f"{extra}: exit {code}, tables {has}, {pair_lines} pair lines")
    code, _ = log_of(vxcalc, structure, ["--print", "loud"])
    if code != 2:
        failures.append(f"--print loud: exit {code}, not 2")
    for f in failures:
        print("FAIL", f)
    print(f"{3 + 1 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
