#!/usr/bin/python3
"""Times the MMFF94 set-up, energy and gradient over the molecules of an SD
file, RDKit against vxcalc, for the side-by-side figures (run on one core):

  taskset -c 0 /usr/bin/python3 tests/tools/mmff94_speed.py SDF [VXCALC]

RDKit: per molecule MMFFGetMoleculeProperties + MMFFGetMoleculeForceField,
then CalcEnergy and CalcGrad (the molecules are parsed before the clock
starts). vxcalc: the whole run `vxcalc --ff mmff94 --all --energy
--gradient --json SDF` (reading, typing, set-up, energy, gradient and the
JSON output), wall time. Prints the median of 3 runs of each."""
import os
import statistics
import subprocess
import sys
import time

from rdkit import Chem
from rdkit.Chem import AllChem


def rdkit_once(mols):
    t = time.perf_counter()
    for m in mols:
        props = AllChem.MMFFGetMoleculeProperties(m)
        if props is None:
            continue
        ff = AllChem.MMFFGetMoleculeForceField(m, props)
        ff.CalcEnergy()
        ff.CalcGrad()
    return time.perf_counter() - t


def vxcalc_once(vxcalc, sdf):
    env = dict(os.environ)
    env.setdefault("VORANEX_DATA", os.path.join(os.path.dirname(__file__), "..", "..", "data"))
    t = time.perf_counter()
    subprocess.run([vxcalc, "--ff", "mmff94", "--all", "--energy", "--gradient", "--json", sdf],
                   stdout=subprocess.DEVNULL, env=env, check=False)
    return time.perf_counter() - t


def main():
    sdf = sys.argv[1]
    mols = [m for m in Chem.SDMolSupplier(sdf, removeHs=False, sanitize=True) if m is not None]
    r = statistics.median(rdkit_once(mols) for _ in range(3))
    print(f"rdkit: {len(mols)} molecules, {r:.3f} s")
    if len(sys.argv) > 2:
        v = statistics.median(vxcalc_once(sys.argv[2], sdf) for _ in range(3))
        print(f"vxcalc: {v:.3f} s ({v / r:.2f} of RDKit's time)")


if __name__ == "__main__":
    main()
