// The periodic box of copies of the molecule on screen: the box edge for a
// number of molecules at a density, Build Cell (the molecule replaced by a
// filled cubic box of its copies), Relax Cell, Reset Cell (back to the first
// copy) and the switch that puts the current structure into a one-molecule
// box or takes it out. The dialogs show and read these sessions' fields.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "build/solvent.h"

class KeptStructure;

// What the "Solvation" (Build Periodic Box) dialog works on.
struct PBoxSession {
    int atoms_at_open = 0;          // atoms of the structure when the dialog opened
    double centre[3] = {0, 0, 0};   // the molecule's mass centre then
    double shown[3] = {0, 0, 0};    // molecule dimensions shown: twice the extent per axis
    double dim[3] = {0, 0, 0};      // extent (at least 1.0) plus 0.6 per axis
    double mass = 0;                // g/mol
    double solutevol = 0;           // dim[0] * dim[1] * dim[2], A^3
    int nmol = 0;                   // copies asked for
    double density = 1.0;           // g/cm^3
    double edge = 0;                // cube edge, A; 0 until nmol and density are usable
    bool changed = false;           // Build, Relax or Reset has changed the structure
    std::shared_ptr<KeptStructure> kept;   // the structure as the dialog found it
};

// Looks at the structure on screen: its dimensions, mass, mass centre and
// the volume kept for the molecule itself. Nothing moves and the periodic
// box stays as it is until a button changes the structure.
void pbox_begin(PBoxSession* s);

// Reads the number of molecules and the density as the dialog's fields give
// them (the first five characters of each). A value of 0 or less, or text
// that is not a number, leaves the previous value. Returns 1 and sets the
// edge when both are usable, else 0 (the edge is then 0).
int pbox_read_request(PBoxSession* s, const std::string& nmol_text, const std::string& density_text);

// Build Cell: copies the molecule on screen into a template, deletes it and
// fills a cube of the session's edge with nmol copies (molecule 0 is the
// first copy). Refused with the reason in *err, the structure untouched:
// no atoms, more than MAXSOLVATOM atoms, a structure that is already a box
// of several molecules, a molecule without mass, or no usable number of
// molecules or density. When not one copy fits the structure is put back.
// *res says how many copies went in; pbcbox.nmol is that number.
int pbox_build(PBoxSession* s, SolvResult* res, std::string* err);

// Relax Cell: runs `minimize` (the calculation cycle's minimization, which
// sets up the box) on the structure. Returns its result.
int pbox_relax(PBoxSession* s, const std::function<int()>& minimize);

// Reset Cell: takes out lone pairs and hydrogens on carbon, deletes every
// atom outside molecule 0, centres what is left and adds the hydrogens back.
// The box record keeps its count and edges. Refused, with the reason, when
// the structure is not a box.
int pbox_reset(PBoxSession* s, std::string* err);

// OK keeps what the buttons did; Cancel gives back the structure (and box)
// the dialog found, when a button had changed it. Both end the session.
void pbox_ok(PBoxSession* s);
void pbox_cancel(PBoxSession* s);

// One line on what Build Cell did, for the user.
std::string pbox_report(const SolvResult& res);

// The "Periodic Boundary Conditions" switch of the current structure.
struct PbcControl {
    double edge[3] = {0, 0, 0};     // box edges shown
    double mass = 0;                // total mass of the atoms, g/mol
    bool use = false;               // "Use PBC" as ticked
    bool was_on = false;            // a box was in force when the dialog opened
    double centre[3] = {0, 0, 0};   // mass centre, for a new box
};

// With a box in force: its edges, ticked. Otherwise the edges of a new
// one-molecule cube (the cube root of the product of the padded extents,
// and never shorter than the longest padded extent, so that the molecule
// does not reach into its own images), not ticked. Nothing moves.
void pbc_control_begin(PbcControl* c);
// "Use PBC" clicked: the tick toggles.
void pbc_control_toggle(PbcControl* c);
// OK: a new tick puts the structure, centred on its mass centre, into a
// one-molecule box of the edges shown; a removed tick ends the box and its
// periodic switches. Cancel does nothing.
void pbc_control_apply(const PbcControl& c);
