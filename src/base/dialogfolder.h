// The folders the file dialogs open in. The program's own folder holds its
// parameter files and template libraries, not the user's structures: no
// dialog opens there while another folder is known, and a program started
// in its own folder (a shortcut's usual start-in folder) reads and writes
// in the user's documents folder until the user picks another.
#pragma once

#include <string>

// The folder of the file the current structure was read from or last saved
// to; empty when it has none (New, a structure from elsewhere).
extern std::string structure_dir;

// Whether two names name the same folder: the same directory on disk, or,
// where either is missing, the same text without regard to case, the kind
// of separator or a final separator. An empty name is no folder.
bool same_folder(const std::string& a, const std::string& b);

// The folder files are read from and written to at start-up: the working
// folder, or the documents folder when the working folder is the program's
// and the system names a documents folder.
std::string start_folder(const std::string& work, const std::string& program, const std::string& documents);

// The folder a file dialog opens in: the first of own (the folder of the
// structure's file), last (the folder the dialog's kind last took) and
// documents that is named and is not the program's folder; last when none is.
std::string choose_dialog_folder(const std::string& own, const std::string& last, const std::string& program,
                                 const std::string& documents);

// The same over the program's state: the folder of the structure's file
// (structure_dir), last, the program folder and user_documents_dir().
std::string dialog_folder(const char* last);
