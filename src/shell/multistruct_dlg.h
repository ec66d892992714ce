// Analyze > Multi Structure File and the dialogs it leads to (window build only).
#pragma once

// Asks for a file with two or more structures (refusing one with fewer)
// and counts them; false when the user cancelled or the file was refused.
bool open_multi_structure_input();
// The command: the analysis input file, its count, its first structure when
// the view is empty, then the "Multiple Structure Analysis" choice.
void multi_file_command();
// The choice and what follows it, for a file already chosen.
void run_multi_structure_command();
