// The Assign Sym command: the point group of the current structure in a
// message, with its principal moments of inertia.
#pragma once

// flag 0: finds the point group of a copy of the atoms' coordinates and
// shows it; the atom table is not changed. Other flags do nothing.
void assign_symmetry(int flag);
void assign_symmetry_command(int id);
