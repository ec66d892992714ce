// The settings store in the per-user registry:
// HKEY_CURRENT_USER\Software\Tarnwick\voranex\<key>.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "ui/settings_store.h"

namespace {

// Creates the key when it is missing, so even a read leaves an empty key behind. Returns null on
// failure; otherwise the caller must close the handle.
HKEY open_key(const char* key, DWORD* disposition)
{
    char path[128];
    // The prefix takes 26 characters, so at most 101 characters of key fit before the terminator;
    // a longer name is cut.
    std::snprintf(path, sizeof path, "Software\\Tarnwick\\voranex\\%s", key);
    HKEY h = nullptr;
    // The class parameter is a non-const LPSTR, hence a writable array instead of a literal.
    char cls[] = "voranex";
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, cls, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &h,
                        disposition) != ERROR_SUCCESS)
        return nullptr;
    return h;
}

} // namespace

int store_open_key(const char* key)
{
    DWORD disp = 0;
    HKEY h = open_key(key, &disp);
    if (h == nullptr)
        return -1;
    RegCloseKey(h);
    return disp == REG_CREATED_NEW_KEY ? 1 : 0;
}

int store_read_dword(const char* key, const char* name, uint32_t* out)
{
    DWORD disp = 0;
    HKEY h = open_key(key, &disp);
    if (h == nullptr)
        return 0;
    DWORD type = 0, size = sizeof(DWORD), value = 0;
    const LONG rc = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(h);
    // A REG_DWORD may be stored with fewer than four bytes, so the size is checked too; on failure
    // *out keeps its old value.
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(DWORD))
        return 0;
    *out = value;
    return 1;
}

// On failure out may already hold data, since the type is checked only after the copy.
int store_read_string(const char* key, const char* name, char* out, int size)
{
    DWORD disp = 0;
    HKEY h = open_key(key, &disp);
    if (h == nullptr || size <= 0)
        return 0;
    DWORD type = 0, bytes = static_cast<DWORD>(size);
    const LONG rc = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &bytes);
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS || type != REG_SZ || bytes == 0)
        return 0;
    // A stored string need not end in a terminator.
    if (out[bytes - 1] != '\0') {
        // With size 256, 255 unterminated bytes get their terminator at out[255], while 256 leave
        // no room and are refused.
        if (bytes >= static_cast<DWORD>(size))
            return 0;
        out[bytes] = '\0';
    }
    return 1;
}

void store_write_dword(const char* key, const char* name, uint32_t value)
{
    DWORD disp = 0;
    HKEY h = open_key(key, &disp);
    if (h == nullptr)
        return;
    const DWORD v = value;
    RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    RegCloseKey(h);
}

void store_write_string(const char* key, const char* name, const char* value)
{
    DWORD disp = 0;
    HKEY h = open_key(key, &disp);
    if (h == nullptr)
        return;
    // The count includes the terminator, so 255 characters store 256 bytes.
    RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>(std::strlen(value) + 1));
    RegCloseKey(h);
}
