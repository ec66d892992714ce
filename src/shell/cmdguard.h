// Which menu commands may run while a long computation is in progress. The
// computation's message polls can deliver commands in the middle of it; a
// command that changes the structure or the tables the computation reads
// would change them under it, so such commands wait until it ends.
#pragma once

// True for a command that replaces, edits, moves or retypes the atoms, changes
// the force-field choice, parameters, charges or restraints, or starts another
// computation.
bool command_changes_atoms(int id);
