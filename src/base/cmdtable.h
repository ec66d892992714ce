// Command tables: each subsystem that owns menu commands lists them as
// (command id, routine) pairs; the main window's dispatcher walks the tables.
#pragma once

#include <span>

struct CommandEntry {
    int id;              // CMD_* menu or accelerator id
    void (*run)(int id); // carries the command out; gets its own id
};

using CommandTable = std::span<const CommandEntry>;

// The entry of id in a table; nullptr when the table does not hold it.
inline const CommandEntry* find_command(CommandTable table, int id)
{
    for (const CommandEntry& e : table)
        if (e.id == id)
            return &e;
    return nullptr;
}
