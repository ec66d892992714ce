#!/usr/bin/python3
"""Times RDKit on the structures of bench/readers_bench.cpp and
bench/typing_bench.cpp, for the side-by-side figures (run on one core):

  VX_BENCH_DUMP=/tmp/vx_protein_19k.txt taskset -c 0 build/release/bench/vx_benchmarks \
      --benchmark_filter='ReadTenSpread|TypingRulesProtein'
  taskset -c 0 /usr/bin/python3 tests/tools/rdkit_speed.py /tmp/vx_bench_ten_proteins.pdb /tmp/vx_protein_19k.txt

Prints the median of several runs of Chem.MolFromPDBFile (default options:
bonds by proximity, sanitized, hydrogens removed) on the ten-protein file and
of AllChem.MMFFGetMoleculeProperties (MMFF94 types and charges) on the
18,977-atom protein that the typing benchmark builds ("A atnum charge" and
"B i j order" lines)."""
import statistics
import sys
import time

import rdkit
from rdkit import Chem
from rdkit.Chem import AllChem


def median_ms(fn, runs):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        fn()
        times.append((time.perf_counter() - t) * 1000.0)
    return statistics.median(times)


def protein(path, sanitize=True):
    mol = Chem.RWMol()
    orders = {1: Chem.BondType.SINGLE, 2: Chem.BondType.DOUBLE, 3: Chem.BondType.TRIPLE}
    with open(path) as f:
        for line in f:
            w = line.split()
            if w[0] == "A":
                a = Chem.Atom(int(w[1]))
                a.SetFormalCharge(int(w[2]))
                a.SetNoImplicit(True)
                mol.AddAtom(a)
            elif w[0] == "B":
                mol.AddBond(int(w[1]) - 1, int(w[2]) - 1, orders[int(w[3])])
    m = mol.GetMol()
    if sanitize:
        Chem.SanitizeMol(m)
    return m


def main():
    pdb, dump = sys.argv[1], sys.argv[2]
    print("RDKit", rdkit.__version__)
    m = Chem.MolFromPDBFile(pdb)
    print("MolFromPDBFile %s: %d heavy atoms, median %.1f ms" %
          (pdb, m.GetNumAtoms(), median_ms(lambda: Chem.MolFromPDBFile(pdb), 15)))
    p = protein(dump)
    props = AllChem.MMFFGetMoleculeProperties(p)
    assert props is not None
    print("MMFFGetMoleculeProperties: %d atoms, median %.1f ms" %
          (p.GetNumAtoms(), median_ms(lambda: AllChem.MMFFGetMoleculeProperties(p), 15)))
    # With the ring perception and aromaticity that sanitizing does (the
    # typing benchmark perceives its rings too), on a fresh copy each run.
    raw = protein(dump, sanitize=False)

    def fresh():
        m = Chem.Mol(raw)
        Chem.SanitizeMol(m)
        AllChem.MMFFGetMoleculeProperties(m)
    print("SanitizeMol + MMFFGetMoleculeProperties: median %.1f ms" % median_ms(fresh, 15))


if __name__ == "__main__":
    main()
