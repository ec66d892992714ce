// Message boxes used by the whole program. Portable code reports through
// these; the product shows real message boxes, the native tests record them.
#pragma once

#include <string>

// Warning box (exclamation icon, OK) with no owner window; returns when closed.
// While a file is being read (a MessageFile lives) the box also names the
// file, below the text: a refusal names its line and its file.
void show_error(const char* text, const char* caption);

// Information box (information icon, OK) with no owner window, for results
// and work completed: nothing went wrong. Returns when closed.
void show_info(const char* text, const char* caption);

// The file a structure read is reading, named by every warning box while
// one lives (the read path makes one after it has opened the file).
class MessageFile {
public:
    explicit MessageFile(const char* path) : before_(current()) { current() = path != nullptr ? path : ""; }
    ~MessageFile() { current() = before_; }
    MessageFile(const MessageFile&) = delete;
    MessageFile& operator=(const MessageFile&) = delete;
    static std::string& current()
    {
        static std::string path;
        return path;
    }

private:
    std::string before_;
};

// The text a warning box shows: text, and the file being read when there is one.
inline std::string message_text(const char* text)
{
    std::string s = text != nullptr ? text : "";
    if (!MessageFile::current().empty())
        s += "\n\nFile: " + MessageFile::current();
    return s;
}

// Yes/No question captioned "Erase", owned by the main window. Returns 1
// unless the user chose No (closing the box counts as Yes), else 0.
int ask_erase(const char* text);

// Yes/No question with a caption, owned by the main window. Returns 1 for
// Yes, 0 for No.
int ask_yes_no(const char* text, const char* caption);

// OK/Cancel question with a caption, owned by the main window. Returns 1 for
// OK, 0 for Cancel (closing the box counts as Cancel).
int ask_ok_cancel(const char* text, const char* caption);

// Answers of ask_save_changes.
enum SaveAnswer { SAVE_CANCEL = 0, SAVE_DONT = 1, SAVE_YES = 2 };
// Yes (Save) / No (Don't Save) / Cancel question with a caption, owned by
// the main window, asked before work that has not been saved is discarded.
// Returns a SaveAnswer; closing the box counts as Cancel.
int ask_save_changes(const char* text, const char* caption);
