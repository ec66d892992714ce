#!/usr/bin/python3
"""vxcalc --minimize says what the window's log says of aromatic rings
minimized without pi marks, and says what happens: under QFX the benzene
ring comes out with alternating bonds, under MM3 and MM2-Test with six
equal bonds as short as double bonds; with --pi (the atoms marked) nothing
is said.

  python3 tests/tools/vxcalc_aromatic_note.py VXCALC BENZENE_THIOPHENE.sdf
"""
import json
import math
import subprocess
import sys

# (force field, words the note must hold, benzene ring bonds alternate)
CASES = [("qfx", "alternating single and double bonds", True),
         ("mm3", "as short as double bonds", False),
         ("mm2test", "as short as double bonds", False)]


def run(vxcalc, ff, path, extra):
    r = subprocess.run([vxcalc, "--ff", ff, "--all", "--minimize", "--json"] + extra + [path],
                       capture_output=True, text=True)
    return [json.loads(l) for l in r.stdout.splitlines() if l.startswith("{")]


def ring_bonds(rec):
    """C-C distances below 1.6 A of the record's minimized carbons."""
    xyz = rec["minimize"]["xyz"]
    carbons = [i for i, t in enumerate(rec["types"]) if t in (2, 40, 50)]
    return sorted(math.dist(xyz[i], xyz[j]) for k, i in enumerate(carbons) for j in carbons[k + 1:]
                  if math.dist(xyz[i], xyz[j]) < 1.6)


def main():
    vxcalc, path = sys.argv[1], sys.argv[2]
    failures, checks = [], 0
    for ff, words, alternate in CASES:
        for rec in run(vxcalc, ff, path, []):
            checks += 1
            note = rec.get("minimize", {}).get("note", "")
            if words not in note or "Mark > Pi Atoms" not in note:
                failures.append(f"{ff} {rec['name']}: note {note!r}")
            if rec["name"] == "C6H6":
                b = ring_bonds(rec)
                spread = b[-1] - b[0]
                if len(b) != 6 or (spread > 0.1) != alternate or (not alternate and b[-1] > 1.36):
                    failures.append(f"{ff} benzene ring bonds {[round(x, 3) for x in b]}")
        for rec in run(vxcalc, ff, path, ["--pi"]):
            checks += 1
            if "note" in rec.get("minimize", {}):
                failures.append(f"{ff} --pi {rec['name']}: a note with pi marks")
    for f in failures:
        print("FAIL", f)
    print(f"{checks - len(failures)} passed, {len(failures)} failed")
    return 1 if failures or checks == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
