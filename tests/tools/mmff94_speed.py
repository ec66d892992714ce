#!/usr/bin/python3
"""Times the MMFF94 set-up, energy and gradient over the molecules of an SD
file, RDKit against vxcalc, for the side-by-side figures (run on one core):

  taskset -c 0 /usr/bin/python3 tests/tools/mmff94_speed.py SDF [VXCALC]

RDKit: per molecule MMFFGetMoleculeProperties + MMFFGetMoleculeForceField,
then CalcEnergy and CalcGrad (the molecules are parsed before the clock
starts). vxcalc: the whole run `vxcalc --ff mmff94 --all --energy
--gradient --json SDF` (reading, typing, set-up, energy, gradient and the
JSON output), wall time. The machine is shared: the two sides run
interleaved, RUNS times each (default 5), and the best time of each is
printed, with the median beside it; also the best processor time (user +
system) of each, which other jobs on the machine disturb less.

  taskset -c 0 /usr/bin/python3 tests/tools/mmff94_speed.py SDF VXCALC [RUNS]"""
import os
import resource
import statistics
import subprocess
import sys
import time

from rdkit import Chem
from rdkit.Chem import AllChem


def rdkit_once(mols):
    """(wall, processor) seconds."""
    t = time.perf_counter()
    c = time.process_time()
    for m in mols:
        props = AllChem.MMFFGetMoleculeProperties(m)
        if props is None:
            continue
        ff = AllChem.MMFFGetMoleculeForceField(m, props)
        ff.CalcEnergy()
        ff.CalcGrad()
    return time.perf_counter() - t, time.process_time() - c


def child_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def vxcalc_once(vxcalc, sdf):
    env = dict(os.environ)
    env.setdefault("VORANEX_DATA", os.path.join(os.path.dirname(__file__), "..", "..", "data"))
    t = time.perf_counter()
    c = child_cpu()
    subprocess.run([vxcalc, "--ff", "mmff94", "--all", "--energy", "--gradient", "--json", sdf],
                   stdout=subprocess.DEVNULL, env=env, check=False)
    return time.perf_counter() - t, child_cpu() - c


def main():
    sdf = sys.argv[1]
    vxcalc = sys.argv[2] if len(sys.argv) > 2 else None
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    mols = [m for m in Chem.SDMolSupplier(sdf, removeHs=False, sanitize=True) if m is not None]
    rt, vt = [], []
    for _ in range(runs):
        rt.append(rdkit_once(mols))
        if vxcalc:
            vt.append(vxcalc_once(vxcalc, sdf))
    r, rc = min(w for w, _ in rt), min(c for _, c in rt)
    print(f"rdkit: {len(mols)} molecules, best {r:.3f} s (median {statistics.median(w for w, _ in rt):.3f} s), "
          f"processor {rc:.3f} s")
    if vxcalc:
        v, vc = min(w for w, _ in vt), min(c for _, c in vt)
        print(f"vxcalc: best {v:.3f} s (median {statistics.median(w for w, _ in vt):.3f} s), processor {vc:.3f} s; "
              f"{v / r:.2f} of RDKit's wall time, {vc / rc:.2f} of its processor time")


if __name__ == "__main__":
    main()
