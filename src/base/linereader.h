// Line reader (LF, CR or CRLF line ends) and the keyword tokenizer shared by
// the text readers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

constexpr int LINE_MAX_CHARS = 1000;     // read_line keeps at most this many characters
// lintok.pos after the last token. It lies beyond every position a token of a
// full 1,000-character line can leave (up to 1,002), so no token is lost.
constexpr int TOK_EOL = 2 * LINE_MAX_CHARS;
constexpr int TOK_MAX_CHARS = 19;        // a longer token is cut to this many characters
enum { TOK_NUM = 1, TOK_WORD = 2, TOK_SIGNED = 3 };

struct LineTokens {
    char line[LINE_MAX_CHARS + 1];   // the current line (room for all that read_line keeps)
    int pos;                         // 1-based position of the next token; TOK_EOL at the end
    char tok[TOK_MAX_CHARS + 1];     // current token, at most 19 characters
    int kind;                        // TOK_NUM, TOK_WORD, TOK_SIGNED; 0 before the first
    int start;                       // 0-based index in line where the current token began
};
extern LineTokens lintok;

// A NUL byte in a line (binary damage) reads as this character (DEL), which
// no number, name or keyword of a text file holds: the line is refused
// where it matters instead of ending early at the NUL as a C string would.
constexpr char NUL_STAND_IN = '\x7f';

// Steps over a UTF-8 byte-order mark at the current place (the start of a
// file); anything else is left to be read.
void skip_byte_order_mark(FILE* file);

// Reads one line without its line end into buffer (LINE_MAX_CHARS + 1 bytes),
// NUL bytes as NUL_STAND_IN.
// Returns 1 when a line was read (also an empty one), 0 at end of file.
int read_line(FILE* file, char* buffer);

// As read_line; *cut is set to 1 when the line was longer than
// LINE_MAX_CHARS and its end was dropped, else 0.
int read_line_checked(FILE* file, char* buffer, int* cut);

// Reads the next token of lintok.line from lintok.pos. Words are upper-cased;
// a word and a number written together are two tokens.
void next_token();

// The next line of a file read a block at a time, as read_line gives it (LF,
// CR or CR LF ends; at most LINE_MAX_CHARS characters kept), the line ends
// found with memchr instead of a character at a time. Blocks is a reader that
// makes this function its friend and has: int peek() (the character at pos_,
// reading the next block when pos_ == end_; EOF at the end of the file),
// const char* data() (the block), std::size_t pos_ and end_ (the place in the
// block and the end of what it holds) and bool cr_in_block_ (the block holds
// a CR; without one, lines end at the LFs alone). False at the end of the
// file, as read_line.
template <class Blocks>
bool next_block_line(Blocks& b, char* buffer)
{
    int n = 0;
    bool got_any = false;
    for (;;) {
        if (b.pos_ == b.end_ && b.peek() == EOF)
            break;
        got_any = true;
        // The characters up to the line end in the block, kept up to
        // LINE_MAX_CHARS in all.
        const char* p = b.data() + b.pos_;
        const char* e = b.data() + b.end_;
        const char* q = p;
        if (!b.cr_in_block_) {
            const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(e - p));
            q = lf != nullptr ? static_cast<const char*>(lf) : e;
        } else {
            while (q != e && *q != '\n' && *q != '\r')
                ++q;
        }
        const int take = std::min(static_cast<int>(q - p), LINE_MAX_CHARS - n);
        std::memcpy(buffer + n, p, static_cast<std::size_t>(take));
        for (char* z = buffer + n; (z = static_cast<char*>(std::memchr(z, '\0', static_cast<std::size_t>(buffer + n + take - z)))) != nullptr;)
            *z++ = NUL_STAND_IN;
        n += take;
        b.pos_ = static_cast<std::size_t>(q - b.data());
        if (q == e)
            continue;
        const char end_char = *q;
        ++b.pos_;
        if (end_char == '\r' && b.peek() == '\n')
            ++b.pos_;
        break;
    }
    buffer[n] = '\0';
    return got_any;
}

// The lines of a file as read_line gives them (ends at LF, CRLF or a lone CR,
// at most LINE_MAX_CHARS characters kept, NUL bytes as NUL_STAND_IN), from a
// block read instead of one getc a character, for a reader that reads the
// file through to where it stops. The file's own position runs ahead of the
// lines given (up to a block): what else reads the file seeks first.
class BlockLineReader {
public:
    explicit BlockLineReader(FILE* f) : f_(f) {}
    // False at the end of the file, as read_line.
    bool next(char* buffer) { return next_block_line(*this, buffer); }

private:
    template <class B>
    friend bool ::next_block_line(B&, char*);
    const char* data() const { return block_; }
    int peek()
    {
        if (pos_ == end_) {
            end_ = std::fread(block_, 1, sizeof block_, f_);
            pos_ = 0;
            if (end_ == 0)
                return EOF;
            cr_in_block_ = std::memchr(block_, '\r', end_) != nullptr;
        }
        return static_cast<unsigned char>(block_[pos_]);
    }
    FILE* f_;
    char block_[1 << 16];
    std::size_t pos_ = 0, end_ = 0;
    bool cr_in_block_ = false;   // lines of a block without a CR end at its LFs alone
};
