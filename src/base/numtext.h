// Numbers as text for the machine-read outputs (the JSON lines of vxcalc):
// printf's %.<precision>g, byte for byte, without the printf machinery.
#pragma once

// Writes v as std::snprintf(out, size, "%.*g", precision, v) would (with the
// "C" locale) and returns the end of the text (not terminated). precision is
// 1..15; out has room for 32 characters.
char* format_general(double v, int precision, char* out);
