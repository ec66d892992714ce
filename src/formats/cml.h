// XML structure files: Chemical Markup Language (reader and writer) and the
// C3XML file (reader), whose records put one attribute on each line.
#pragma once

#include <string>

// Reads molecule n (from 1) of indir/inname; merge 1 adds it as a new
// substructure. A damaged file leaves the structure as it was and tells the
// user. Returns 1 when a molecule was read.
int read_cml(int n, int merge);
// Writes the current structure as one molecule (the XML declaration only when
// the file is written new). Returns 1 when written.
int write_cml();

// Reads every atom and bond record of a C3XML file (n is ignored).
int read_c3xml(int n, int merge);

// Text with &, <, >, " and ' written as XML entities, and back.
std::string xml_escape(const std::string& s);
std::string xml_unescape(const std::string& s);
