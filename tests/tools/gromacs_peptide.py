#!/usr/bin/python3
"""Peptide fixtures and their GROMACS amber94 topologies.

usage: /usr/bin/python3 tests/tools/gromacs_peptide.py
(writes tests/data/gromacs/tripeptide.{pdb,top} and peptide2.{pdb,top})

tripeptide: ACE-HID-CYS-LYS-NME, one chain.
peptide2:   the same chain A, a second chain B ACE-ASP-HIE-NME, two waters
            and a sodium ion.

Heavy atoms are embedded by RDKit (MolFromSequence "GHCKG" / "GDHG", the
glycine ends renamed to the ACE and NME caps); "gmx pdb2gmx -ff amber94
-water tip3p -ignh" adds the hydrogens and writes the topology, and its
output coordinates (with hydrogens, in topology order) are the fixture, with
the element column filled in where pdb2gmx leaves it blank or wrong.
"""
import os
import subprocess
import tempfile

from rdkit import Chem
from rdkit.Chem import AllChem

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(ROOT, "tests", "data", "gromacs")


def chain_atoms(seq, resnames, seed, chain, shift):
    """Heavy atoms (name, resname, resnum, x, y, z) of a capped chain."""
    m = Chem.AddHs(Chem.MolFromSequence(seq))
    AllChem.EmbedMolecule(m, randomSeed=seed)
    AllChem.MMFFOptimizeMolecule(m)
    conf = m.GetConformer()
    last = len(seq)
    rows = []
    for a in m.GetAtoms():
        if a.GetAtomicNum() == 1:
            continue
        ri = a.GetPDBResidueInfo()
        name, num = ri.GetName().strip(), ri.GetResidueNumber()
        p = conf.GetAtomPosition(a.GetIdx())
        if num == 1:
            if name == "N":
                continue
            name = {"CA": "CH3"}.get(name, name)
            res = "ACE"
        elif num == last:
            if name in ("C", "O", "OXT"):
                continue
            name = {"CA": "CH3"}.get(name, name)
            res = "NME"
        else:
            res = resnames[num - 2]
        rows.append((name, res, num, chain, p.x + shift[0], p.y + shift[1], p.z + shift[2]))
    return rows


def write_pdb(path, rows):
    with open(path, "w") as f:
        for n, (name, res, num, chain, x, y, z) in enumerate(rows, 1):
            el = "NA" if res == "NA" else name[0]
            f.write("ATOM  %5d %-4s %3s %s%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n" %
                    (n, (" " + name) if len(name) < 4 else name, res, chain, num, x, y, z, el))
            if n < len(rows) and rows[n][3] != chain:
                f.write("TER\n")
        f.write("END\n")


def pdb2gmx(stem, rows, chains):
    with tempfile.TemporaryDirectory() as tmp:
        write_pdb(os.path.join(tmp, "in.pdb"), rows)
        # Both ends of every chain are caps: answer "None" to each terminus question.
        ter = ""
        for _ in range(chains):
            ter += "2\n2\n"
        r = subprocess.run(["gmx", "pdb2gmx", "-f", "in.pdb", "-o", "out.pdb", "-p", "topol.top", "-ff", "amber94",
                            "-water", "tip3p", "-ignh", "-ter", "-chainsep", "ter", "-merge", "no"],
                           cwd=tmp, input=ter, capture_output=True, text=True)
        if r.returncode != 0:
            print(r.stdout, r.stderr)
            raise SystemExit(1)
        open(os.path.join(OUT, stem + ".pdb2gmx.log"), "w").write(r.stderr)
        # pdb2gmx puts hydrogens 1.0 A from their atoms; 300 steps of OpenMM's
        # minimizer on the amber94 topology give them (and the rest) sound
        # geometry. The coordinates written are those, in pdb2gmx's lines.
        xyz = relax(tmp)
        # Water atoms are given their PDB names (O, H1, H2).
        # pdb2gmx writes the element of the sodium ion as "N" (from its atom
        # name) and none for the hydrogens: both are written out here.
        with open(os.path.join(OUT, stem + ".pdb"), "w") as out:
            for line in open(os.path.join(tmp, "out.pdb")):
                if line.startswith(("ATOM", "HETATM")):
                    name, res = line[12:16].strip(), line[17:20].strip()
                    if res == "HOH":   # the PDB names of water atoms, as the program's reader knows them
                        new = {"OW": "O", "HW1": "H1", "HW2": "H2"}[name]
                        line = line[:12] + ("%-4s" % (" " + new)) + line[16:]
                    el = "NA" if res == "NA" else ("H" if name[0] == "H" else line[76:78].strip())
                    x, y, z = xyz.pop(0)
                    line = line[:30] + "%8.3f%8.3f%8.3f" % (x, y, z) + line[54:76].ljust(22) + "%2s" % el + "\n"
                out.write(line)
        # Inline the chain topologies so the .top stands alone beside the .pdb.
        top = []
        for line in open(os.path.join(tmp, "topol.top")):
            if line.startswith("#include \"topol_") :
                top.append(open(os.path.join(tmp, line.split('"')[1])).read())
            else:
                top.append(line)
        open(os.path.join(OUT, stem + ".top"), "w").write("".join(top))


def relax(tmp):
    """Positions (A) after 300 minimizer steps of the pdb2gmx topology in tmp."""
    import openmm as mm
    import openmm.app as app
    import openmm.unit as u
    top = app.GromacsTopFile(os.path.join(tmp, "topol.top"), includeDir="/usr/share/gromacs/top")
    pdb = app.PDBFile(os.path.join(tmp, "out.pdb"))
    system = top.createSystem(nonbondedMethod=app.NoCutoff, constraints=None, rigidWater=False)
    # Ions stay where they were put, away from the chains (a sodium drawn
    # onto a carboxylate would be bonded to it by distance when read).
    for a in top.topology.atoms():
        if a.residue.name == "NA":
            system.setParticleMass(a.index, 0.0)
    ctx = mm.Context(system, mm.VerletIntegrator(0.001), mm.Platform.getPlatformByName("Reference"))
    ctx.setPositions(pdb.positions)
    mm.LocalEnergyMinimizer.minimize(ctx, 1.0, 300)
    pos = ctx.getState(getPositions=True).getPositions(asNumpy=True).value_in_unit(u.angstrom)
    return [tuple(float(v) for v in p) for p in pos]


def main():
    os.makedirs(OUT, exist_ok=True)
    a = chain_atoms("GHCKG", ["HID", "CYS", "LYS"], 11, "A", (0, 0, 0))
    pdb2gmx("tripeptide", a, 1)
    b = chain_atoms("GDHG", ["ASP", "HIE"], 5, "B", (14.0, 0, 0))
    w = [("OW", "HOH", 1, "W", -2.0, 9.0, 0.0), ("OW", "HOH", 2, "W", 2.0, 10.0, 1.0),
         ("NA", "NA", 1, "I", 6.0, -16.0, 0.0)]
    pdb2gmx("peptide2", a + b + w, 2)


if __name__ == "__main__":
    main()
