// The atoms a force field's set-up takes out of the structure (lone pairs for
// the fields without them; the hydrogens on carbon for united atoms; AMBER's
// acid hydrogens of charged side chains) are kept, so that a field that uses
// them gets the same atoms back: a switch of force field there and back
// gives the same structure and the same energy.
#pragma once

#include <functional>
#include <memory>

// Runs strip (a removal that compacts the atom table) and keeps what the
// structure was before it, unless the strip removed nothing.
void strip_for_field(const std::function<void()>& strip);

// Puts back the atoms the last strip took, under their old numbers, when the
// structure is still the stripped one (same atoms and bonds; a structure
// edited since keeps what it is). Atoms that have only been turned or moved
// as a whole take the removed atoms along exactly; a structure whose shape
// changed (a minimization) gets them placed from their centres' geometry.
// Returns the number of atoms put back.
int restore_field_atoms();

// The structure is another: what was taken from the last one is forgotten.
void forget_field_atoms();

// A copy of what is kept for another field, for a structure that is put
// back as it was (a replacing read that fails): the copy taken before the
// read, handed back after it, so that a switch to a field that uses the
// taken atoms gets them again.
struct FieldAtomsCopy;
std::shared_ptr<const FieldAtomsCopy> copy_field_atoms();
void put_back_field_atoms(const std::shared_ptr<const FieldAtomsCopy>& copy);
