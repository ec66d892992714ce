#!/usr/bin/python3
"""Every total vxcalc reports equals the sum of the terms it lists, for
every force field, in a periodic box and outside one, from the energy and
from the gradient driver.

  python3 tests/tools/energy_terms_add_up.py VXCALC STRUCTURE...
"""
import json
import subprocess
import sys

FIELDS = ["qfx", "mm3", "mm2test", "mmff94", "amber", "oplsaa", "oplsua"]
NOT_TERMS = {"total", "not_computed"}


def main():
    vxcalc, structures = sys.argv[1], sys.argv[2:]
    failures, checked = [], 0
    for path in structures:
        for ff in FIELDS:
            for driver in ("--energy", "--gradient"):
                r = subprocess.run([vxcalc, "--ff", ff, driver, "--json", path], capture_output=True, text=True)
                what = f"{path} --ff {ff} {driver}"
                try:
                    rec = json.loads(r.stdout.splitlines()[0])
                except (IndexError, ValueError):
                    failures.append(f"{what}: no JSON (exit {r.returncode}) {r.stderr[:200]}")
                    continue
                if "error" in rec:
                    failures.append(f"{what}: {rec['error']}")
                    continue
                e = rec["energy"]
                listed = {k: v for k, v in e.items() if k not in NOT_TERMS}
                total = e["total"]
                s = sum(listed.values())
                checked += 1
                # The JSON numbers carry 9 significant digits: each listed
                # term may differ from the total's by its rounding.
                scale = max(1.0, abs(total), sum(abs(v) for v in listed.values()))
                if abs(s - total) > 1e-8 * scale:
                    failures.append(f"{what}: total {total!r}, listed terms {listed} add up to {s!r}")
    for f in failures:
        print("FAIL", f)
    print(f"{checked - len(failures)} of {checked} totals equal the sum of their terms")
    return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
