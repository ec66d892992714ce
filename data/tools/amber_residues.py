#!/usr/bin/python3
"""Writes src/forcefield/typing/amberres_data.inc, the AMBER residue templates
(AMBER ff94 as ported to GROMACS: Debian gromacs-data 2022.5,
/usr/share/gromacs/top/amber94.ff/aminoacids.rtp).

Per residue: its name, the charge block of amber.prm that holds its charges
(internal amino acids; 0 for caps, termini, water and ions, whose charges are
kept here), and per atom its name, element, AMBER type number (the numbering
of data/amber.prm), the place label of its charge in the block, its charge
and the number of bonds it makes outside the residue (1 for the backbone N
after a residue, 1 for the C before one, 1 for a cystine sulfur). Bonds are
pairs of atom positions; impropers are the library's, by atom name in its
atom order ("-C" the previous residue's C, "+N" the next one's N). Residues with a type amber.prm lacks (chloride, the
tip4p water's virtual site, the big ion) are left out and listed.

usage: /usr/bin/python3 data/tools/amber_residues.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import amber_prm as ap  # noqa: E402

OUTPUT = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                      "src", "forcefield", "typing", "amberres_data.inc")
# Residue codes of the charge blocks, by the block's residue name.
BLOCK_CODE = {"Alanine": 1, "Arginine": 2, "Asparagine": 3, "Aspartic Acid": 4, "Cysteine (-SH)": 5,
              "Cystine (-SS)": 6, "Glutamine": 7, "Glutamic Acid": 8, "Glycine": 9, "Histidine (HD)": 10,
              "Isoleucine": 11, "Leucine": 12, "Lysine": 13, "Methionine": 14, "Phenylalanine": 15,
              "Proline": 16, "Serine": 17, "Threonine": 18, "Tryptophan": 19, "Tyrosine": 20, "Valine": 21,
              "Histidine (HE)": 38, "Histidine": 39}
# Residue codes of the atoms (RES_*) by residue, for the residue name table.
RES_CODE = {"ALA": 1, "ARG": 2, "ASN": 3, "ASP": 4, "ASH": 4, "CYS": 5, "CYX": 6, "CYM": 6, "GLN": 7,
            "GLU": 8, "GLH": 8, "GLY": 9, "HID": 10, "HIE": 10, "HIP": 10, "ILE": 11, "LEU": 12, "LYS": 13,
            "LYN": 13, "MET": 14, "PHE": 15, "PRO": 16, "SER": 17, "THR": 18, "TRP": 19, "TYR": 20,
            "VAL": 21, "ACE": 32, "HOH": 34}
ELEMENT = {"H": 1, "C": 6, "N": 7, "O": 8, "S": 16, "P": 15}
ION_ELEMENT = {"Li": 3, "Na": 11, "K": 19, "Rb": 37, "Cs": 55, "MG": 12, "C0": 20}


def rtp(path):
    """[(residue, atoms [(name, type, charge)], bonds [(a, b)], next, impropers)]
    in file order; next is True when the residue's impropers reach the next
    residue's N (its C is bonded to that N: the bond is listed by the next
    residue only); impropers are the four atom names of each ("-C" and "+N"
    name the neighbouring residues' atoms)."""
    out, cur, section = [], None, None
    for line in open(path):
        s = line.split(";")[0].strip()
        if not s:
            continue
        if s.startswith("[") and s.endswith("]"):
            name = s.strip("[] ")
            if name in ("atoms", "bonds", "impropers", "dihedrals", "angles", "cmap"):
                section = name
            elif name == "bondedtypes":
                cur, section = None, None
            else:
                cur = (name, [], [], [False], [])
                out.append(cur)
                section = None
            continue
        if cur is None:
            continue
        tok = s.split()
        if section == "atoms":
            cur[1].append((tok[0], tok[1], float(tok[2])))
        elif section == "bonds":
            cur[2].append((tok[0], tok[1]))
        elif section in ("impropers", "dihedrals") and "+N" in tok:
            cur[3][0] = True
        if section == "impropers":
            cur[4].append(tok[:4])
    return out


def element(name, typ):
    if typ in ION_ELEMENT:
        return ION_ELEMENT[typ]
    return ELEMENT[typ[0]] if typ[0] in ELEMENT else ELEMENT[name[0]]


def main():
    labels = {}
    for resname, rtpname, places in ap.BLOCKS:
        for label, names in places:
            for n in names:
                labels[(rtpname, n)] = (BLOCK_CODE[resname], label)
    rows, left_out = [], []
    for name, atoms, bonds, nxt, imps in rtp(os.path.join(ap.SRC, "aminoacids.rtp")):
        if any(t not in ap.NUMBER for _, t, _ in atoms):
            left_out.append(name)
            continue
        index = {a[0]: k for k, a in enumerate(atoms)}
        links = [0] * len(atoms)
        inner = []
        listed_next = False
        for a, b in bonds:
            if a.startswith(("-", "+")) or b.startswith(("-", "+")):
                inside = b if a.startswith(("-", "+")) else a
                links[index[inside]] += 1
                listed_next = listed_next or "+N" in (a, b)
            else:
                inner.append((index[a], index[b]))
        # The peptide bond to the next residue counts once: the N-terminal
        # residues list it among their bonds, the others only reach the next
        # N through their impropers.
        if nxt[0] and not listed_next:
            links[index["C"]] += 1
        if name in ("CYX", "NCYX", "CCYX"):
            links[index["SG"]] += 1
        block = labels.get((name, atoms[0][0]), (0, ""))[0]
        res_code = RES_CODE.get(name, RES_CODE.get(name[1:], 0) if name[0] in "NC" and len(name) == 4 else 0)
        rows.append((name, block, res_code, atoms, inner, links, labels, imps))
    with open(OUTPUT, "w") as f:
        f.write("// AMBER ff94 residue templates: written by data/tools/amber_residues.py from\n")
        f.write("// GROMACS's amber94.ff/aminoacids.rtp (gromacs-data 2022.5); do not edit.\n")
        f.write("// Left out (a type amber.prm lacks): %s\n" % " ".join(left_out))
        for name, block, res_code, atoms, inner, links, labels, imps in rows:
            f.write("{\"%s\", %d, %d,\n {" % (name, block, res_code))
            parts = []
            for k, (an, t, q) in enumerate(atoms):
                label = labels.get((name, an), (0, ""))[1] if block else ""
                parts.append("{\"%s\", %d, %d, \"%s\", %.5f, %d}" % (an, element(an, t), ap.NUMBER[t], label, q,
                                                                   links[k]))
            f.write(",\n  ".join(parts))
            f.write("},\n {")
            f.write(", ".join("{%d, %d}" % b for b in inner))
            f.write("},\n {")
            f.write(", ".join("{\"%s\", \"%s\", \"%s\", \"%s\"}" % tuple(q) for q in imps))
            f.write("}},\n")
    print("templates: %d; left out: %s" % (len(rows), " ".join(left_out)))


if __name__ == "__main__":
    main()
