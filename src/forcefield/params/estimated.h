// Rows that a parameter file marks as estimated ("! estimated" after the
// row's last field): values made by the file's own rule where the published
// tables have none. The reader flags them; the set-up names each one it uses
// in voran.err, as MM2 and MM3 programs list their estimated parameters.
#pragma once

enum EstimatedTable { EST_BOND, EST_BOND3, EST_BOND4, EST_ANGLE, EST_ANGLE3, EST_ANGLE4, EST_TORSION, EST_OPLSCHRG, EST_TABLES };

void mark_row_estimated(EstimatedTable t, int row);
bool row_estimated(EstimatedTable t, int row);
// Drops every flag (the tables are cleared).
void clear_estimated_rows();
// Lines naming estimated rows written to voran.err since the set-up began.
extern int estimated_lines;
