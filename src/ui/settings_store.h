// The per-user settings store: keys holding named 4-byte numbers and
// strings. The product keeps them in the registry under
// HKCU\Software\Tarnwick\voranex\<key>; the native tests in memory.
#pragma once

#include <cstdint>

// Opens or creates a key: 1 when it was created now, 0 when it existed, -1 on failure.
int store_open_key(const char* key);
// Reads a 4-byte number; 1 when the value exists and is exactly a 4-byte number.
int store_read_dword(const char* key, const char* name, uint32_t* out);
// Reads a string with its terminator into out (size bytes); 1 when it exists,
// is a string and fits whole.
int store_read_string(const char* key, const char* name, char* out, int size);
void store_write_dword(const char* key, const char* name, uint32_t value);
void store_write_string(const char* key, const char* name, const char* value);
