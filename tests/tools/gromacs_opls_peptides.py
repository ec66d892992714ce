#!/usr/bin/python3
"""OPLS-AA peptides in every residue form oplsaa.ff has, as pdb2gmx builds
them: the breadth fixtures of the OPLS-AA per-term comparison, beside
opls_ends_a (tests/tools/gromacs_breadth.py).

usage: /usr/bin/python3 tests/tools/gromacs_opls_peptides.py
       /usr/bin/python3 tests/tools/gromacs_energies.py opls_ends_b opls_capped_a opls_capped_b opls_forms opls_ss
(writes tests/data/gromacs/opls_*.{pdb,top,pdb2gmx.log}, then the .ref files)

  opls_ends_b    ten chains NH3+-Y ALA X-COO-, ends_a's X and Y exchanged
  opls_capped_a  thirteen chains ACE-X-NAC: X = ALA ARG ARGN ASN ASP ASPH CYSH GLN GLU GLUH GLY HISD HISE
  opls_capped_b  thirteen chains ACE-X-NAC: X = HISH ILE LEU LYS LYSH MET PHE PRO SER THR TRP TYR VAL
  opls_forms     six chains NH3+-X ALA Y-COO- putting each of HISE HISH ARGN ASPH GLUH LYS (neutral)
                 at both charged ends
  opls_ss        NH3+-CYS ALA GLY CYS-COO- with one disulfide bridge (CYS2)

Built as gromacs_breadth.py builds its chains (RDKit heavy atoms, one seed
per chain, chains 18 A apart; "gmx pdb2gmx -ff oplsaa -water tip3p -ignh
-chainsep ter -merge no", charged ends by default, "-ter" answered "None" for
the caps, "-asp -glu" answered for the protonated acids; coordinates then relaxed by 300 OpenMM minimizer steps on the
topology). oplsaa.ff's residue names go in as GROMACS reads them: HISD,
HISE, HISH, ARGN, ASPH, GLUH; LYSN (its aminoacids.r2b makes it the neutral
LYS) and LYS (made the charged LYSH); CYS (made CYSH, or CYS2 where pdb2gmx
finds the S-S bond); the N-methyl cap is NAC.
"""
import os
import subprocess
import tempfile

import gromacs_breadth as gb
import gromacs_termini as gt

# The amber94-style names gromacs_breadth's chain builder knows, for each
# oplsaa.ff name given to pdb2gmx.
BASE = {"ARGN": "ARG", "ASPH": "ASP", "GLUH": "GLU", "HISD": "HID", "HISE": "HIE", "HISH": "HIP", "LYSN": "LYN"}


def chain_rows(resnames, capped, seed, chain, shift):
    rows = gb.chain_rows([BASE.get(r, r) for r in resnames], capped, seed, chain, shift)
    out = []
    for name, res, num, ch, x, y, z in rows:
        if res == "NME":
            res = "NAC"
        elif res != "ACE":
            res = resnames[num - 2] if capped else resnames[num - 1]
        out.append((name, res, num, ch, x, y, z))
    return out


def run(stem, chains, capped):
    """chains: [(resnames, capped)]; capped: "-ter" is given (each chain's
    ends chosen: None for a capped chain, NH3+ and COO- otherwise)."""
    rows = []
    for k, (resnames, cap) in enumerate(chains):
        shift = ((k % 4) * gb.SPACING, (k // 4) * gb.SPACING, 0.0)
        rows.append(chain_rows(resnames, cap, 31 + k, gb.CHAINS[k], shift))
    with tempfile.TemporaryDirectory() as tmp:
        gb.write_chains_pdb(os.path.join(tmp, "in.pdb"), [r for c in rows for r in c])
        cmd = ["gmx", "pdb2gmx", "-f", "in.pdb", "-o", "out.pdb", "-p", "topol.top", "-ff", "oplsaa",
               "-water", "tip3p", "-ignh", "-chainsep", "ter", "-merge", "no"]
        # pdb2gmx makes every ASPH and GLUH the charged form unless asked:
        # per chain it asks for each aspartate, then each glutamate, then
        # (with -ter) for the two ends.
        acids = any(r in ("ASPH", "GLUH") for names, _cap in chains for r in names)
        if acids:
            cmd += ["-asp", "-glu"]
        if capped:
            cmd.append("-ter")
        answers = ""
        for names, cap in chains:
            if acids:
                answers += "".join("1\n" if r == "ASPH" else "0\n" for r in names if r in ("ASP", "ASPH"))
                answers += "".join("1\n" if r == "GLUH" else "0\n" for r in names if r in ("GLU", "GLUH"))
            if capped:
                answers += "3\n3\n" if cap else "0\n0\n"
        r = subprocess.run(cmd, cwd=tmp, input=answers, capture_output=True, text=True)
        if r.returncode != 0:
            print(r.stdout, r.stderr)
            raise SystemExit(1)
        gt.save_outputs(tmp, stem, r.stderr)


def ss_stem():
    """A four-residue chain with its own bridge, from gromacs_termini's
    builder (the bond made before embedding), under oplsaa.ff."""
    rows = gt.heavy_atoms("CAGC", ["CYS", "ALA", "GLY", "CYS"], 21, (1, 4))
    rows = [(n, "CYS" if r in ("CYS2", "CYX") else r, num, c, x, y, z) for n, r, num, c, x, y, z in rows]
    with tempfile.TemporaryDirectory() as tmp:
        gt.write_pdb(os.path.join(tmp, "in.pdb"), rows)
        r = subprocess.run(["gmx", "pdb2gmx", "-f", "in.pdb", "-o", "out.pdb", "-p", "topol.top", "-ff", "oplsaa",
                            "-water", "tip3p", "-ignh"], cwd=tmp, capture_output=True, text=True)
        if r.returncode != 0:
            print(r.stdout, r.stderr)
            raise SystemExit(1)
        gt.save_outputs(tmp, "opls_ss", r.stderr)


def main():
    first, second = gb.AA[:10], gb.AA[10:]
    first = ["HISD" if x == "HID" else x for x in first]
    run("opls_ends_b", [([y, "ALA", x], False) for x, y in zip(first, second)], False)
    capped = ["ALA", "ARG", "ARGN", "ASN", "ASP", "ASPH", "CYS", "GLN", "GLU", "GLUH", "GLY", "HISD", "HISE",
              "HISH", "ILE", "LEU", "LYSN", "LYS", "MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL"]
    run("opls_capped_a", [([x], True) for x in capped[:13]], True)
    run("opls_capped_b", [([x], True) for x in capped[13:]], True)
    forms = ["HISE", "HISH", "ARGN", "ASPH", "GLUH", "LYSN"]
    run("opls_forms", [([x, "ALA", forms[(k + 1) % len(forms)]], False) for k, x in enumerate(forms)], False)
    ss_stem()


if __name__ == "__main__":
    main()
