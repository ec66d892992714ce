#!/usr/bin/python3
"""AMBER on molecules that are no residues: every record of the SD files is
either typed wholly or refused by name, never typed wrongly in silence.

    amber_coverage.py VXCALC FILE.sdf ...

Runs `vxcalc --ff amber --all --energy --json` on each file and checks each
record against its own SD file (elements and bonds read here, no chemistry
toolkit needed):
  - a refusal is either the typing refusal ("AMBER has no atom type for
    atom(s) N (El), ... AMBER covers residues and the small molecules of its
    library; ...") whose atoms exist and have the elements named, or a
    set-up stopped on parameters amber.prm lacks ("Parameters missing");
    nothing else ("Error setting atom types ..." is a failure);
  - a record that is calculated has ff94 types that agree with its bonds:
    a carbon with four neighbours is CT, a carbon with three is never CT
    (an aromatic ring typed sp3 in silence), a hydrogen on oxygen is HO (or
    HW in water), on nitrogen H, on sulfur HS, on carbon one of the H-on-carbon
    types.
Prints per file the records calculated with every row, calculated with rows
missing (the set-up's warning), stopped on missing rows, and refused by
type, and exits 1 on any record that breaks a rule.
"""
import json
import re
import subprocess
import sys

CT, HC_TYPES = 1, {33, 34, 35, 36, 37, 38, 39, 40}
H_ON = {8: {31, 30}, 7: {29}, 16: {32}}
REFUSAL = re.compile(r"^AMBER has no atom type for atoms? (.*)\. AMBER covers residues and the small molecules of "
                     r"its library; use MMFF94 or OPLS-AA for this structure\.$")
SYMBOL = {1: "H", 6: "C", 7: "N", 8: "O", 9: "F", 15: "P", 16: "S", 17: "Cl", 35: "Br", 53: "I", 5: "B", 14: "Si",
          34: "Se", 11: "Na", 19: "K", 3: "Li", 12: "Mg", 20: "Ca", 26: "Fe", 29: "Cu", 30: "Zn", 4: "Be", 13: "Al",
          33: "As", 50: "Sn", 78: "Pt"}


def read_sdf(path):
    """Per record: elements (symbols) and neighbour lists, 1-based."""
    out, lines = [], open(path).read().split("\n")
    i = 0
    while i + 3 < len(lines):
        counts = lines[i + 3]
        if not counts.strip():
            break
        na, nb = int(counts[0:3]), int(counts[3:6])
        el = [None] + [lines[i + 4 + k][31:34].strip() for k in range(na)]
        nbr = [[] for _ in range(na + 1)]
        for k in range(nb):
            b = lines[i + 4 + na + k]
            a1, a2 = int(b[0:3]), int(b[3:6])
            nbr[a1].append(a2)
            nbr[a2].append(a1)
        out.append((el, nbr))
        while i < len(lines) and lines[i] != "$$$$":
            i += 1
        i += 1
    return out


def check(el, nbr, d):
    """The faults of one record's result, as strings."""
    faults = []
    if "error" in d:
        m = REFUSAL.match(d["error"])
        if m:
            for item in m.group(1).split(", "):
                if item.startswith("..."):
                    continue
                n, sym = re.match(r"(\d+) \((\w+)\)", item).groups()
                if int(n) >= len(el) or el[int(n)] != sym:
                    faults.append("refusal names atom %s (%s), the file has %s" %
                                  (n, sym, el[int(n)] if int(n) < len(el) else "no such atom"))
        elif not d["error"].startswith("Parameters missing"):
            faults.append("refused otherwise: " + d["error"].strip())
        return faults
    types = [None] + d["types"]
    if len(types) != len(el):
        return ["%d atoms calculated, %d in the file" % (len(types) - 1, len(el) - 1)]
    for i in range(1, len(el)):
        t = types[i]
        if el[i] == "C" and len(nbr[i]) == 4 and t != CT:
            faults.append("atom %d: sp3 carbon typed %d" % (i, t))
        if el[i] == "C" and len(nbr[i]) < 4 and t == CT:
            faults.append("atom %d: carbon with %d neighbours typed CT" % (i, len(nbr[i])))
        if el[i] == "H" and len(nbr[i]) == 1:
            on = {"C": 6, "N": 7, "O": 8, "S": 16}.get(el[nbr[i][0]])
            want = HC_TYPES if on == 6 else H_ON.get(on)
            if want is not None and t not in want:
                faults.append("atom %d: hydrogen on %s typed %d" % (i, el[nbr[i][0]], t))
    return faults


def main():
    vxcalc, files = sys.argv[1], sys.argv[2:]
    bad = 0
    for path in files:
        records = read_sdf(path)
        run = subprocess.run([vxcalc, "--ff", "amber", "--all", "--energy", "--json", path], capture_output=True,
                             text=True)
        results = [json.loads(line) for line in run.stdout.splitlines() if line.strip()]
        if len(results) != len(records):
            print("%s: %d results for %d records" % (path, len(results), len(records)))
            bad += 1
            continue
        full = warned = stopped = refused = 0
        for (el, nbr), d in zip(records, results):
            for f in check(el, nbr, d):
                print("%s: %s: %s" % (path, d.get("name"), f))
                bad += 1
            if "error" in d:
                refused += REFUSAL.match(d["error"]) is not None
                stopped += d["error"].startswith("Parameters missing")
            elif any("missing" in w for w in d.get("warnings", [])):
                warned += 1
            else:
                full += 1
        print("%s: %d records: %d calculated with every row, %d with rows missing, %d stopped on missing rows, "
              "%d refused by type" % (path, len(records), full, warned, stopped, refused))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
