// MDL molfiles and SD files (V2000 connection tables): one reader for record
// n of a file, one writer that writes or appends one record.
#pragma once

// Reads record n (from 1) of indir/inname into the atom table; merge 1 adds
// it as a new substructure. A file that cannot be read whole leaves the
// structure as it was and tells the user. Returns 1 when a record was read.
int read_sdf(int n, int merge);

// While one lives, read_sdf keeps indir/inname open from one record to the
// next and takes the file as unchanged meanwhile: for a run over the records
// of one file, which then opens, probes and measures it once.
class SdfReadSession {
public:
    SdfReadSession();
    ~SdfReadSession();
    SdfReadSession(const SdfReadSession&) = delete;
    SdfReadSession& operator=(const SdfReadSession&) = delete;
};

// Writes the current structure as one record to outdir/outname, appending
// after an Append answer. Returns 1 when written.
int write_sdf();
