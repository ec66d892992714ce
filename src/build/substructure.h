// Substructure commands: making a substructure from the selection, joining a
// fragment to the rest at two attach atoms (with peptide or glycosidic
// geometry), erasing, hiding or freezing a substructure, fusing two rings on
// a shared bond, and the structure title. The dialogs that ask for names and
// attach atoms call these.
#pragma once

constexpr int TITLE_CHARS = 60;       // structure title kept by the name dialog
constexpr int SUBSTR_NAME_CHARS = 20; // substructure name kept by the name dialog

// Link codes of a join.
enum {
    LINK_NONE = -1,
    LINK_ALPHA_HELIX = 0,
    LINK_BETA_SHEET = 1,
    LINK_TURN1 = 2,
    LINK_TURN2 = 3,
    LINK_ALPHA_GLYCOSIDIC = 11,
    LINK_BETA_GLYCOSIDIC = 12,
};

// The title as the name dialog stores it: "untitled" for an empty entry,
// otherwise the first TITLE_CHARS characters.
void set_structure_title(const char* text);

// Create, first half: with an atom at selected place 1, takes the first free
// substructure number k, marks the atoms reachable from that atom without
// passing selected place 2 with bit k, gives the first atom bit k alone and
// makes k current. Returns k; -1 (a message shown, nothing changed) when no
// atom is selected or all 32 substructure numbers are in use.
int begin_substructure();
// Create, second half: names substructure k (SUBSTR_NAME_CHARS kept; a null
// name leaves it unnamed) and leaves no substructure current.
void end_substructure(int k, const char* name);

// Atoms carrying the functional-group attach mark, in atom order, at most
// four into list[0..3]; returns how many carry it (may exceed four).
int collect_attach_atoms(int list[4]);

// Substructure > Connect and the template joins: joins at selected places 1
// and 2 when both hold atoms; otherwise returns 1 when at least four atoms
// carry the attach mark (the caller opens the attach dialog), 0 after the
// "Error finding substructure" message. Returns 0 after a join too.
int connect_substructure(int link, int ringflag, float phi, float psi);

// Bonds the fragment of selected place 1 (or place 2, the roles swapped) to
// the rest: the fragment turns so that its attach bond lies along the fixed
// one, the attach atoms and the fragment atom's hydrogens go, the two atoms
// left are bonded and the link geometry set. Returns 1 when joined.
int join_substructure(int link, int ringflag, float phi, float psi);

// Peptide geometry of a new amide bond between qf and qm, and the
// glycosidic torsions of a new C-O link between a and b.
void find_amide_pair(int qf, int qm, int geometry, int ringflag);
void set_link_geometry(int a, int b, int link, float phi, float psi);

// Substructure > Erase: deletes the chosen substructure's atoms (the caller
// compacts). Erasing the only structure asks first. Returns 1 when erased.
int erase_substructure();
// Substructure > Show Dummy Atoms / Don't Minimize: toggles DF_HIDDEN or
// DF_NOMIN on the chosen substructure's atoms. Returns 1 when toggled.
int toggle_substructure_hidden();
int toggle_substructure_fixed();

// Substructure > Fuse: the bond d-e (selected 3, 4) of one ring laid onto
// the bond a-b (selected 1, 2) of another. Returns 1 when fused.
int fuse_rings();
