// Reading text files line by line whatever their line ends (LF, CR, CRLF),
// and the tokenizer that splits a line into upper-cased words and numbers.
#include "base/linereader.h"

#include <cctype>
#include <cstring>

LineTokens lintok{};

namespace {

// One character without taking the stream's lock each time: the program
// reads a file from one thread only.
inline int next_char(FILE* file)
{
#ifdef _WIN32
    return _getc_nolock(file);
#else
    return getc_unlocked(file);
#endif
}

} // namespace

int read_line_checked(FILE* file, char* buffer, int* cut)
{
    int n = 0;
    int got_any = 0;
    *cut = 0;
    for (;;) {
        int c = next_char(file);
        if (c == EOF)
            break;
        got_any = 1;
        if (c == '\n')
            break;
        if (c == '\r') {
            int next = next_char(file);
            if (next != '\n' && next != EOF)
                std::ungetc(next, file);
            break;
        }
        if (c == '\0')
            c = NUL_STAND_IN;
        if (n < LINE_MAX_CHARS)
            buffer[n++] = static_cast<char>(c);
        else
            *cut = 1;
    }
    buffer[n] = '\0';
    return got_any;
}

int read_line(FILE* file, char* buffer)
{
    int cut = 0;
    return read_line_checked(file, buffer, &cut);
}

namespace {

bool is_separator(char c)
{
    return c == ' ' || c == '\t' || c == ':' || c == ';' || c == ',' || c == '\0';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A word stops where a number starts: at a digit, or at '.' or '-' directly
// before a digit (so 1.5E-3 reads as 1.5, E and -3).
bool starts_number(const char* line, int i)
{
    if (is_digit(line[i]))
        return true;
    return (line[i] == '.' || line[i] == '-') && i < LINE_MAX_CHARS && is_digit(line[i + 1]);
}

} // namespace

void next_token()
{
    lintok.tok[0] = '\0';
    lintok.kind = 0;
    constexpr int LAST = LINE_MAX_CHARS;   // index of the terminator at the latest
    int i = lintok.pos - 1;
    if (i < 0 || i > LAST) {
        lintok.pos = TOK_EOL;
        return;
    }
    const char* line = lintok.line;
    while (i <= LAST && line[i] != '\0' && is_separator(line[i]))
        ++i;
    if (i > LAST || line[i] == '\0') {
        lintok.pos = TOK_EOL;
        return;
    }

    lintok.start = i;
    int kind;
    if (is_digit(line[i]))
        kind = TOK_NUM;
    else if (line[i] == '.' || line[i] == '-')
        kind = TOK_SIGNED;
    else
        kind = TOK_WORD;

    int len = 0;
    lintok.tok[len++] = line[i++];
    for (; i <= LAST; ++i) {
        char c = line[i];
        if (is_separator(c))
            break;
        if (kind == TOK_SIGNED)
            kind = (is_digit(c) || c == '.') ? TOK_NUM : TOK_WORD;
        else if (kind == TOK_WORD && starts_number(line, i))
            break;
        else if (kind == TOK_NUM && is_letter(c))
            break;
        // A longer token is read to its end but kept to its first 19 characters.
        if (len < TOK_MAX_CHARS)
            lintok.tok[len++] = c;
    }
    lintok.tok[len] = '\0';
    lintok.kind = kind;
    lintok.pos = i + 1;
    if (kind == TOK_WORD)
        for (int k = 0; k < len; ++k)
            lintok.tok[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(lintok.tok[k])));
}

void skip_byte_order_mark(FILE* file)
{
    if (file == nullptr)
        return;
    const long at = std::ftell(file);
    unsigned char b[3] = {0, 0, 0};
    const size_t got = std::fread(b, 1, 3, file);
    if (got == 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return;
    if (at >= 0)
        std::fseek(file, at, SEEK_SET);
    else
        std::rewind(file);
}
