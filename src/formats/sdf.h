// MDL molfiles and SD files (V2000 connection tables): one reader for record
// n of a file, one writer that writes or appends one record.
#pragma once

// Reads record n (from 1) of indir/inname into the atom table; merge 1 adds
// it as a new substructure. A file that cannot be read whole leaves the
// structure as it was and tells the user. Returns 1 when a record was read.
int read_sdf(int n, int merge);

// Writes the current structure as one record to outdir/outname, appending
// after an Append answer. Returns 1 when written.
int write_sdf();
