// Whether the structure has changed since it was last read or saved, so that
// leaving the program can ask before the changes are lost. Turning or moving
// the view moves the atoms too; that is not a change of the structure.
#pragma once

// Takes the structure as it now is as the one last read or saved.
void note_structure_kept();
// The same after a read or New, which also counts one more structure read.
void note_structure_read();
// Structures read, emptied by New or edited into another so far: what
// belongs to an earlier structure is known by a lower count.
int structure_reads();
// An edit (atoms added, deleted, moved or rebonded) made the structure
// another: what was noted of it by structure_reads no longer holds. The
// structure last read or saved stays as it was.
void note_structure_edited();
// 1 when atoms, elements, bonds or the shape (interatomic distances) differ
// from the structure last read or saved; an empty table is never changed.
int structure_changed();
// Asks Save / Don't Save / Cancel before the program ends with a changed
// structure; 1 = go on and leave, 0 = stay. Nothing is asked when there is
// nothing to lose.
int ask_leave_changed_structure();
// The same question before anything else discards a changed structure
// (Open, a recent file, Erase, a template, the movie player): Save runs
// File > Save and goes on only when the structure was written; Don't Save
// goes on; Cancel stays. 1 = go on, 0 = stay; 1 without a question when
// nothing would be lost.
int offer_to_save_changes();
