// Making a title read from a file printable.
#pragma once

// Replaces every character that is not printable with a blank and cuts
// trailing blanks, in place.
void clean_title(char* text);
