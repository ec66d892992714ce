// The empty state of the structure tables reached by clearing only the atom
// records in use, for a batch that reads structure after structure.
#pragma once

// empty_structure_tables, with the atom records and selection slots cleared
// only up to the highest record made through clear_atom_record since the
// last clear (or natom + 1). Only for callers whose structures are made
// that way (the structure readers, makeatom): a record written directly
// above natom + 1 would stay. Debug builds check that nothing above is left.
void empty_structure_tables_in_use();

// The highest record that may differ from an empty one (every record and
// selection slot above it is empty), and the note that records 0..top were
// written wholesale (a kept copy put back), so the clears above reach them.
int atom_records_extent();
void note_atom_records_used_to(int top);
