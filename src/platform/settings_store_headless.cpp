// The settings store kept in memory for the native tests.
#include <cstring>
#include <map>
#include <string>

#include "platform/headless_settings.h"
#include "ui/settings_store.h"

namespace {

// Keeps settings in a two-level map, from key to name to a tagged value, that lasts until
// settings_clear empties it. The store_ functions are thin wrappers that turn C strings and int
// results into the std::string and bool of the headless functions, so a test can plant or inspect
// what the program reads and writes.
struct Value {
    int kind;            // 1 number, 2 string, 3 bytes of another size
    uint32_t number;
    std::string text;
};
std::map<std::string, std::map<std::string, Value>> store;

} // namespace

namespace headless {

void settings_clear() { store.clear(); }
bool settings_has_key(const std::string& key) { return store.count(key) != 0; }

bool settings_dword(const std::string& key, const std::string& name, uint32_t* out)
{
    // Uses find, since store[key] would create the key and make settings_has_key true. The count
    // test in turn keeps k->second[name] from inserting an empty value.
    auto k = store.find(key);
    if (k == store.end() || !k->second.count(name) || k->second[name].kind != 1)
        return false;
    *out = k->second[name].number;
    return true;
}

bool settings_string(const std::string& key, const std::string& name, std::string* out)
{
    auto k = store.find(key);
    if (k == store.end() || !k->second.count(name) || k->second[name].kind != 2)
        return false;
    *out = k->second[name].text;
    return true;
}

void settings_put_dword(const std::string& key, const std::string& name, uint32_t value)
{
    // Creates the key when it is missing and replaces an older value of whatever kind.
    store[key][name] = Value{1, value, ""};
}

void settings_put_string(const std::string& key, const std::string& name, const std::string& value)
{
    store[key][name] = Value{2, 0, value};
}

void settings_put_bytes(const std::string& key, const std::string& name, int size)
{
    store[key][name] = Value{3, 0, std::string(static_cast<size_t>(size), 'x')};
}

} // namespace headless

int store_open_key(const char* key)
{
    // The result tells the two cases apart: 0 for a key already there, 1 for one created here.
    if (store.count(key))
        return 0;
    store[key];
    return 1;
}

int store_read_dword(const char* key, const char* name, uint32_t* out)
{
    uint32_t v;
    if (!headless::settings_dword(key, name, &v))
        return 0;
    *out = v;
    return 1;
}

int store_read_string(const char* key, const char* name, char* out, int size)
{
    std::string s;
    // The buffer must also hold the closing null: "abc" needs a size of 4, and with 3 nothing is
    // written.
    if (!headless::settings_string(key, name, &s) || static_cast<int>(s.size()) + 1 > size)
        return 0;
    std::memcpy(out, s.c_str(), s.size() + 1);
    return 1;
}

void store_write_dword(const char* key, const char* name, uint32_t value) { headless::settings_put_dword(key, name, value); }

void store_write_string(const char* key, const char* name, const char* value)
{
    headless::settings_put_string(key, name, value);
}
