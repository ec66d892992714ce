// The headless settings store: tests look at what was written and plant
// values, corrupt ones included, before a load.
#pragma once

#include <cstdint>
#include <string>

namespace headless {

// Forgets every key.
void settings_clear();
bool settings_has_key(const std::string& key);
// A stored number or string; false when the value is missing or of the other kind.
bool settings_dword(const std::string& key, const std::string& name, uint32_t* out);
bool settings_string(const std::string& key, const std::string& name, std::string* out);
// Plants a value (creating its key).
void settings_put_dword(const std::string& key, const std::string& name, uint32_t value);
void settings_put_string(const std::string& key, const std::string& name, const std::string& value);
// Plants a value of another size than 4 bytes under a number's name.
void settings_put_bytes(const std::string& key, const std::string& name, int size);

} // namespace headless
