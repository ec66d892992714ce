// The QFX card format (.qfx): 80-column cards holding one structure per
// block, several blocks per file. Also the connected-atom lists and the
// fixed-column helpers that the MM2 and MM3 card files share with it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "model/atoms.h"

// 1 when the last QFX block read (merge 0) carried the transition-state flag;
// kept until the next QFX read or clear_tsflag.
extern int tsflag;
void clear_tsflag();

constexpr int QFX_MAX_METALS = 9;     // metal atoms one block can carry
constexpr int CARD_CHAIN_ATOMS = 16;  // atom numbers on one connected-atom card
constexpr int CARD_PAIRS = 8;         // attached pairs on one card

// Connected-atom cards and attached pairs of the current structure. A card
// lists a chain: consecutive numbers are bonded. A pair is (bonded atom,
// attached atom); an atom without neighbours gives (0, atom). Coordinated
// bonds (order 9) are in neither.
struct CardLists {
    std::vector<std::vector<int>> cards;     // each 2..16 atom numbers
    std::vector<std::pair<int, int>> pairs;
};
// number[i] is atom i's number in the file (0 = left out); empty = all as they are.
void generate_lists(CardLists& out, const std::vector<int>& number = {});

// Writes the current structure as one block to outdir\outname (appending
// after an Append answer). A structure the format cannot hold (more than 9
// metals, a multiple bond to an atom above 999, coordinates beyond the
// columns) is refused with a message before the file is opened. driver != 0
// lets the dihedral-driver card be written. Returns 1 when written.
int MOD2MMP2(int driver);
// Reads block n (1-based) of indir\inname: merge 0 into the emptied tables,
// merge 1 appended as the current substructure. A damaged block is refused
// whole with a message and every table is left as it was. Returns 1 when read.
int MMP22MOD(int n, int merge);
// The same from the file at path, its type numbers read as those of field
// (an FF_* code; 0: the loaded parameter file's).
int read_qfx_card_file(const char* path, int n, int merge, int field);

// The same on open streams (the file routines wrap them; tests and the fuzz
// target call them directly). qfx_writable shows the refusal message.
bool qfx_writable();
void write_qfx_stream(FILE* f, int driver);
int read_qfx_stream(FILE* f, int n, int merge);

// Copies len characters of src into dst and ends dst after them.
void copy_field(int len, const char* src, char* dst);
// Sets len characters of buf to blanks (no terminator).
void blank_fill(int len, char* buf);

// Fixed-column fields of a card (col is 1-based). Blank or missing columns
// read as 0; anything other than one number with blanks around it is false.
bool card_int(const char* line, int col, int width, int* value);
bool card_real(const char* line, int col, int width, double* value);

// Helpers the card readers share: the atoms a refused read made are cleared
// again (natom and the substructure slots as before); the bonds of a read
// are collected first and made at the end.
void discard_atoms_after(int last_kept, const Substructures& before);
struct CardBond {
    int a, b, order;   // table atom numbers, a < b
};
// Adds the bond a-b (either order) or, when it is there, keeps the higher order.
void add_card_bond(std::vector<CardBond>& bonds, int a, int b, int order);
// Makes every bond; false (nothing further made) when one cannot be made.
bool make_card_bonds(const std::vector<CardBond>& bonds);
