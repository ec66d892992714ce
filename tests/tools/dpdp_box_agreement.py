#!/usr/bin/python3
"""Bond-dipole electrostatics in a large periodic box against no box: every
record of an SD file is written twice in the native format with the QFX
types vxcalc gives it, bond-dipole electrostatics chosen (EINT1) and the
formal charges as the file's atom charges, once without a box and once in
a cubic box of edge EDGE; vxcalc's electrostatic energy of both is compared.

  /usr/bin/python3 tests/tools/dpdp_box_agreement.py SET.sdf [--vxcalc PATH]
                   [--ff qfx,mm3] [--edge 100] [--tol 0.01] [--show 10]

A record agrees when |elec(box) - elec(no box)| <= TOL kcal/mol: the same
terms counted, within the Ewald sum's accuracy and the periodic images of
a molecule alone in the box.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

from rdkit import Chem, RDLogger

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def vxcalc_records(vxcalc, ff, path, extra=()):
    r = subprocess.run([vxcalc, "--ff", ff, "--all", "--json"] + list(extra) + [path], capture_output=True, text=True)
    return [json.loads(l) for l in r.stdout.splitlines() if l.startswith("{")]


def vrx_record(m, name, types, edge):
    conf = m.GetConformer()
    n = m.GetNumAtoms()
    lines = ["{VRX " + name, "NA %d" % n, "FL EINT1 UV1 PIPL1 ", "ATOMTYPES 1", "SSNAME " + name]
    if edge > 0:
        # the molecule in the middle of the box
        c = [sum(conf.GetAtomPosition(i)[k] for i in range(n)) / n for k in range(3)]
        shift = [0.5 * edge - c[k] for k in range(3)]
        lines.append("NMOL 1 DENSITY 0.998000 BOX %f %f %f" % (edge, edge, edge))
    else:
        shift = [0.0, 0.0, 0.0]
    for a in m.GetAtoms():
        i = a.GetIdx()
        p = conf.GetAtomPosition(i)
        bonds = ""
        for b in a.GetBonds():
            j = b.GetOtherAtomIdx(i)
            order = {Chem.BondType.SINGLE: 1, Chem.BondType.DOUBLE: 2, Chem.BondType.TRIPLE: 3}.get(b.GetBondType(), 1)
            bonds += " %d %d" % (j + 1, order)
        lines.append("AT %d %d %10.4f %10.4f %10.4f%s S 0  C %.3f ML 1"
                     % (i + 1, types[i], p.x + shift[0], p.y + shift[1], p.z + shift[2],
                        (" B" + bonds) if bonds else "", a.GetFormalCharge()))
    lines.append("}")
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("sdf")
    ap.add_argument("--vxcalc", default=os.path.join(ROOT, "build", "release", "bench", "vxcalc"))
    ap.add_argument("--ff", default="qfx,mm3")
    ap.add_argument("--edge", type=float, default=100.0)
    ap.add_argument("--tol", type=float, default=0.01)
    ap.add_argument("--show", type=int, default=10)
    a = ap.parse_args()
    RDLogger.DisableLog("rdApp.*")
    mols = []
    for m in Chem.SDMolSupplier(a.sdf, removeHs=False):
        if m is not None:
            Chem.Kekulize(m, clearAromaticFlags=True)
        mols.append(m)
    typed = vxcalc_records(a.vxcalc, "qfx", a.sdf, ["--params"])
    if len(typed) != len(mols):
        sys.exit("vxcalc gave %d records for %d molecules" % (len(typed), len(mols)))
    with tempfile.TemporaryDirectory() as tmp:
        paths = {}
        for edge in (0.0, a.edge):
            path = os.path.join(tmp, "box%g.vrx" % edge)
            with open(path, "w") as f:
                for k, (m, t) in enumerate(zip(mols, typed)):
                    if m is None or "types" not in t or len(t["types"]) != m.GetNumAtoms():
                        continue
                    f.write(vrx_record(m, "R%d" % (k + 1), t["types"], edge))
            paths[edge] = path
        for ff in a.ff.split(","):
            free = vxcalc_records(a.vxcalc, ff, paths[0.0], ["--energy"])
            boxed = vxcalc_records(a.vxcalc, ff, paths[a.edge], ["--energy"])
            agree = differ = errors = 0
            worst = []
            for f, b in zip(free, boxed):
                if "energy" not in f or "energy" not in b:
                    errors += 1
                    if errors <= a.show:
                        print(ff, f.get("name"), "error:", f.get("error") or b.get("error"))
                    continue
                d = b["energy"]["elec"] - f["energy"]["elec"]
                if abs(d) <= a.tol:
                    agree += 1
                else:
                    differ += 1
                    worst.append((abs(d), f["name"], f["energy"]["elec"], b["energy"]["elec"]))
            worst.sort(reverse=True)
            for w in worst[:a.show]:
                print("%s %s no box %.4f box %.4f" % (ff, w[1], w[2], w[3]))
            print("%s: %d records, elec in a %g A box within %g of no box: %d, differing: %d, errors: %d"
                  % (ff, len(free), a.edge, a.tol, agree, differ, errors))


if __name__ == "__main__":
    main()
