// PDB names of the atoms the residue builders make: each atom of an amino
// acid, cap or nucleotide gets its residue name, residue number, chain and
// standard atom name (N, CA, CB, HB2, ...; P, OP1, C1', ...) as its PDB label,
// and its residue code, so that a built chain is written to a PDB file as the
// residues it holds.
#pragma once

// A chain identifier no labelled atom carries yet ('A', 'B', ...; 'A' again
// when all 26 are taken).
char free_pdb_chain();

// The label of one atom: name (trimmed, up to 4 characters, set in columns
// 13-16 as PDB sets it), residue name, chain, residue number, HETATM or
// ATOM, marked as made by a builder; the atom's residue code becomes rescode.
void label_built_atom(int i, const char* name, const char* resname, char chain, int resseq, bool hetatm,
                      int rescode);

// Names atoms first..last, one amino-acid or cap entry of the template
// library as read (template code 1..24, or the cap codes 43..46), as residue
// resseq of chain: heavy atoms by the residue's graph, hydrogens after their
// heavy atom. Returns false, leaving them unnamed, when the atoms are not
// that residue.
bool name_amino_template(int first, int last, int code, char chain, int resseq);

// Names the hydrogens without a label that are bonded to a labelled heavy
// atom of residue resseq of chain (those a join or hydrogen addition made):
// H on a backbone N, HA, HB2, HD11, HO3', ... by the heavy atom's name,
// leaving the names the residue's other hydrogens carry.
void name_new_hydrogens(char chain, int resseq);
// The same for every residue a builder labelled.
void name_all_new_hydrogens();

// The PDB name of a nucleotide's residue: A, C, G, T or U for a base code of
// the nucleic-acid builder (BASE_*), "" for any other.
const char* nucleotide_resname(int base);
