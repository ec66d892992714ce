#!/usr/bin/python3
"""Reference conformer sets for the conformer-search tests, made with RDKit.

For each molecule: one ETKDG conformer as the search's starting structure
(tests/data/kqfx/<name>.sdf), and RDKit's own search: 300 ETKDG conformers
(ETKDGv3, randomSeed 0xf00d) each minimized with RDKit's MMFF94 (maxIters
2000), timed. Recorded in tests/data/kqfx/<name>.rdkit.json: the lowest
MMFF94 energy, the time and rate, and the distinct conformers within 3 kcal/mol
of the lowest (heavy-atom best RMSD above 0.25 A apart), with all their
coordinates (one file <name>.rdkit.json per molecule), so that the comparison (tests/tools/kqfx_benchmark.py) can minimize
them again in the program's force field.

Stereocentres and double bonds are fixed (the first stereoisomer RDKit
enumerates) so that both searches see the same molecule.

Usage: /usr/bin/python3 tests/tools/kqfx_rdkit_oracle.py OUTDIR [NAME ...]
"""
import json
import os
import sys
import time

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem, rdMolAlign, rdMolDescriptors
from rdkit.Chem.EnumerateStereoisomers import EnumerateStereoisomers

RDLogger.DisableLog("rdApp.*")

# name, SMILES, source of the structure (the drug's public record).
MOLECULES = [
    ("butane", "CCCC", "n-butane"),
    ("cyclohexane", "C1CCCCC1", "cyclohexane"),
    ("pentane", "CCCCC", "n-pentane"),
    # One stereocentre and one trans double bond, for the stereo marks.
    ("hexenol", "C[C@@H](O)C/C=C/C", "(2R,4E)-hex-4-en-2-ol"),
    ("propranolol", "CC(C)NCC(O)COc1cccc2ccccc12", "PubChem CID 4946"),
    ("metoprolol", "COCCc1ccc(OCC(O)CNC(C)C)cc1", "PubChem CID 4171"),
    ("atenolol", "CC(C)NCC(O)COc1ccc(CC(N)=O)cc1", "PubChem CID 2249"),
    ("venlafaxine", "COc1ccc(cc1)C(CN(C)C)C1(O)CCCCC1", "PubChem CID 5656"),
    ("diphenhydramine", "CN(C)CCOC(c1ccccc1)c1ccccc1", "PubChem CID 3100"),
    ("lidocaine", "CCN(CC)CC(=O)Nc1c(C)cccc1C", "PubChem CID 3676"),
    ("procaine", "CCN(CC)CCOC(=O)c1ccc(N)cc1", "PubChem CID 4914"),
    ("fluoxetine", "CNCCC(Oc1ccc(cc1)C(F)(F)F)c1ccccc1", "PubChem CID 3386"),
    ("salbutamol", "CC(C)(C)NCC(O)c1ccc(O)c(CO)c1", "PubChem CID 2083"),
    ("acebutolol", "CCCC(=O)Nc1ccc(OCC(O)CNC(C)C)c(c1)C(C)=O", "PubChem CID 1978"),
    ("esmolol", "COC(=O)CCc1ccc(OCC(O)CNC(C)C)cc1", "PubChem CID 59768"),
    ("oxprenolol", "CC(C)NCC(O)COc1ccccc1OCC=C", "PubChem CID 4631"),
    ("alprenolol", "CC(C)NCC(O)COc1ccccc1CC=C", "PubChem CID 2119"),
    ("methadone", "CCC(=O)C(CC(C)N(C)C)(c1ccccc1)c1ccccc1", "PubChem CID 4095"),
    ("pheniramine", "CN(C)CCC(c1ccccc1)c1ccccn1", "PubChem CID 4761"),
    ("orphenadrine", "CN(C)CCOC(c1ccccc1)c1ccccc1C", "PubChem CID 4601"),
    ("ethambutol", "CCC(CO)NCCNC(CC)CO", "PubChem CID 14052"),
    ("gemfibrozil", "Cc1ccc(C)c(OCCCC(C)(C)C(=O)O)c1", "PubChem CID 3463"),
    ("dyclonine", "CCCCOc1ccc(cc1)C(=O)CCN1CCCCC1", "PubChem CID 3180"),
    ("pramocaine", "CCCCOc1ccc(OCCCN2CCOCC2)cc1", "PubChem CID 4886"),
]

NCONF = 300
WINDOW = 3.0
RMSD_SAME = 0.25


def fixed_stereo(smiles):
    mol = Chem.MolFromSmiles(smiles)
    isomers = list(EnumerateStereoisomers(mol))
    return Chem.MolToSmiles(isomers[0]) if isomers else smiles


def heavy(mol):
    return Chem.RemoveHs(mol)


def main(outdir, names):
    os.makedirs(outdir, exist_ok=True)
    method = ("ETKDGv3 randomSeed 0xf00d, %d conformers, MMFFOptimizeMoleculeConfs(MMFF94, maxIters=2000)"
              % NCONF)
    for name, smi, source in MOLECULES:
        if names and name not in names:
            continue
        smi_fixed = fixed_stereo(smi)
        mol = Chem.AddHs(Chem.MolFromSmiles(smi_fixed))
        nrot = rdMolDescriptors.CalcNumRotatableBonds(Chem.MolFromSmiles(smi_fixed))
        # The starting structure of the program's search.
        start = Chem.Mol(mol)
        AllChem.EmbedMolecule(start, randomSeed=42)
        AllChem.MMFFOptimizeMolecule(start, mmffVariant="MMFF94", maxIters=2000)
        start.SetProp("_Name", name)
        w = Chem.SDWriter(os.path.join(outdir, name + ".sdf"))
        w.write(start)
        w.close()
        # RDKit's own search, timed as a whole.
        t0 = time.perf_counter()
        params = AllChem.ETKDGv3()
        params.randomSeed = 0xF00D
        cids = list(AllChem.EmbedMultipleConfs(mol, NCONF, params))
        res = AllChem.MMFFOptimizeMoleculeConfs(mol, mmffVariant="MMFF94", maxIters=2000)
        secs = time.perf_counter() - t0
        energies = [e for (_, e) in res]
        emin = min(energies)
        # Distinct conformers within the window, lowest first.
        order = sorted(range(len(cids)), key=lambda k: energies[k])
        hv = heavy(mol)
        kept = []
        for k in order:
            if energies[k] - emin > WINDOW:
                break
            same = False
            for j in kept:
                if rdMolAlign.GetBestRMS(hv, hv, cids[j], cids[k]) < RMSD_SAME:
                    same = True
                    break
            if not same:
                kept.append(k)
        confs = []
        for k in kept:
            pos = mol.GetConformer(cids[k]).GetPositions()
            confs.append({"energy": round(energies[k], 6),
                          "xyz": [[round(float(v), 5) for v in p] for p in pos]})
        rec = {
            "method": method, "rdkit": Chem.rdBase.rdkitVersion,
            "name": name, "smiles": smi_fixed, "source": source, "rotatable_bonds": nrot,
            "atoms": mol.GetNumAtoms(), "heavy_atoms": hv.GetNumAtoms(),
            "elements": [a.GetSymbol() for a in mol.GetAtoms()],
            "heavy_index": [a.GetIdx() for a in mol.GetAtoms() if a.GetAtomicNum() > 1],
            "emin": round(emin, 6), "seconds": round(secs, 3), "conformers_per_second": round(len(cids) / secs, 2),
            "embedded": len(cids), "within_window": confs}
        with open(os.path.join(outdir, name + ".rdkit.json"), "w") as f:
            json.dump(rec, f, indent=0)
        print("%-16s rot %2d  emin %10.4f  distinct<3 %3d  %.2fs" % (name, nrot, emin, len(confs), secs),
              file=sys.stderr)


if __name__ == "__main__":
    main(sys.argv[1], set(sys.argv[2:]))
