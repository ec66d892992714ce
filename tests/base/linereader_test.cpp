// The line reader (three line-end conventions, the 1,000-character cut) and
// the keyword tokenizer (upper-casing, words split from numbers, bounds).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/linereader.h"

namespace {

// A temporary file holding text, positioned at its start.
FILE* file_with(const std::string& text)
{
    FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    return f;
}

std::vector<std::string> all_lines(const std::string& text)
{
    FILE* f = file_with(text);
    std::vector<std::string> lines;
    char buf[LINE_MAX_CHARS + 1];
    while (read_line(f, buf))
        lines.emplace_back(buf);
    std::fclose(f);
    return lines;
}

TEST(ReadLine, LineEnds)
{
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},   // CRLF, CR, LF and none
        {"x\n", {"x"}},
        {"x", {"x"}},
        {"", {}},
        {"\n", {""}},
        {"\n\n", {"", ""}},
        {"\r\r\n\n", {"", "", ""}},
        {"a\r", {"a"}},
        {"tab\tand\x01" "ctl\n", {"tab\tand\x01" "ctl"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(all_lines(c.text), c.lines) << testing::PrintToString(c.text);
}

TEST(ReadLine, LongLinesAreCutAtOneThousandCharacters)
{
    std::string l1500(1500, 'a');
    l1500[999] = 'z';
    std::string l1000(1000, 'b');
    for (const char* end : {"\n", "\r", "\r\n"}) {
        FILE* f = file_with(l1500 + end + l1000 + end + "next");
        char buf[LINE_MAX_CHARS + 1];
        int cut = -1;
        ASSERT_EQ(read_line_checked(f, buf, &cut), 1);
        EXPECT_EQ(cut, 1);
        EXPECT_EQ(std::string(buf), l1500.substr(0, 1000));
        ASSERT_EQ(read_line_checked(f, buf, &cut), 1);
        EXPECT_EQ(cut, 0);   // exactly 1,000 characters fit
        EXPECT_EQ(std::string(buf), l1000);
        ASSERT_EQ(read_line_checked(f, buf, &cut), 1);
        EXPECT_STREQ(buf, "next");
        EXPECT_EQ(read_line_checked(f, buf, &cut), 0);
        std::fclose(f);
    }
}

// The block reader gives the lines read_line gives, where a line end, a
// CR LF pair or a cut line falls across the end of a 64 KiB block too.
TEST(BlockLineReader, SameLinesAsReadLine)
{
    constexpr std::size_t BLOCK = 1 << 16;
    static const char nuls[] = "nul\0in\0line\nnext\0";
    std::vector<std::string> texts = {"a\r\nb\rc\nd", "", "\n", "\r\r\n\n", "a\r", std::string(nuls, sizeof nuls - 1)};
    for (const char* end : {"\n", "\r", "\r\n"}) {
        // A line end as the block's last character, a CR LF pair split by
        // the block's end, a 1,500-character line across it.
        for (std::size_t at : {BLOCK - 1, BLOCK - 2, BLOCK - 700}) {
            std::string t(at, 'x');
            for (std::size_t k = 80; k < at; k += 81)
                t[k] = '\n';
            t += end;
            t += std::string(1500, 'y') + end + "last";
            texts.push_back(t);
        }
    }
    for (const std::string& text : texts) {
        FILE* f = file_with(text);
        BlockLineReader lines(f);
        std::vector<std::string> got;
        char buf[LINE_MAX_CHARS + 1];
        while (lines.next(buf))
            got.emplace_back(buf);
        std::fclose(f);
        std::vector<std::string> want;
        f = file_with(text);
        while (read_line(f, buf))
            want.emplace_back(buf);
        std::fclose(f);
        EXPECT_EQ(got, want) << text.size();
    }
}

// The tokens of one line as (kind, text) pairs.
std::vector<std::pair<int, std::string>> tokens_of(const std::string& line)
{
    std::snprintf(lintok.line, sizeof lintok.line, "%s", line.c_str());
    lintok.pos = 1;
    std::vector<std::pair<int, std::string>> out;
    for (int guard = 0; guard < 2000; ++guard) {
        next_token();
        if (lintok.pos == TOK_EOL)
            break;
        out.emplace_back(lintok.kind, lintok.tok);
    }
    return out;
}

TEST(NextToken, Tokens)
{
    const int N = TOK_NUM, W = TOK_WORD, S = TOK_SIGNED;
    struct Case {
        std::string line;
        std::vector<std::pair<int, std::string>> toks;
    } cases[] = {
        {"  NA 12", {{W, "NA"}, {N, "12"}}},
        {"FL EINT4 UV2 DIELC3.500000", {{W, "FL"}, {W, "EINT"}, {N, "4"}, {W, "UV"}, {N, "2"}, {W, "DIELC"}, {N, "3.500000"}}},
        {"at 1 -0.5 .25 - x", {{W, "AT"}, {N, "1"}, {N, "-0.5"}, {N, ".25"}, {S, "-"}, {W, "X"}}},
        {"MM3 MMFF94 C1", {{W, "MM"}, {N, "3"}, {W, "MMFF"}, {N, "94"}, {W, "C"}, {N, "1"}}},
        {"12A", {{N, "12"}, {W, "A"}}},
        {"dipole_moment 1.5", {{W, "DIPOLE_MOMENT"}, {N, "1.5"}}},
        {"1.5E-3", {{N, "1.5"}, {W, "E"}, {N, "-3"}}},
        {"a:b;c,d\te", {{W, "A"}, {W, "B"}, {W, "C"}, {W, "D"}, {W, "E"}}},
        {"A-B x.y +5", {{W, "A-B"}, {W, "X.Y"}, {W, "+"}, {N, "5"}}},
        {"-x --5 -.5", {{W, "-X"}, {W, "--"}, {N, "5"}, {N, "-.5"}}},
        {"}", {{W, "}"}}},
        {"", {}},
        {"   \t ,;:", {}},
        {"5PRIME 3", {{N, "5"}, {W, "PRIME"}, {N, "3"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokens_of(c.line), c.toks) << c.line;
}

TEST(NextToken, LongTokensAreCutButReadToTheirEnd)
{
    std::string word(30, 'q');
    auto toks = tokens_of(word + " 7");
    ASSERT_EQ(toks.size(), 2u);
    EXPECT_EQ(toks[0].second, std::string(TOK_MAX_CHARS, 'Q'));
    EXPECT_EQ(toks[1].second, "7");
}

TEST(NextToken, AFullLineIsScannedWithinItsBuffer)
{
    // One token filling all 1,000 characters, and 500 two-character tokens.
    EXPECT_EQ(tokens_of(std::string(1000, '9')).size(), 1u);
    std::string pairs;
    for (int i = 0; i < 500; ++i)
        pairs += (i % 2) ? "7 " : "x ";
    EXPECT_EQ(tokens_of(pairs.substr(0, 1000)).size(), 500u);
    // Calling again after the end stays at the end.
    next_token();
    EXPECT_EQ(lintok.pos, TOK_EOL);
    lintok.pos = 5000;
    next_token();
    EXPECT_EQ(lintok.pos, TOK_EOL);
}

TEST(NextToken, StartIsTheIndexOfTheToken)
{
    std::snprintf(lintok.line, sizeof lintok.line, "  AB 12");
    lintok.pos = 1;
    next_token();
    EXPECT_EQ(lintok.start, 2);
    next_token();
    EXPECT_EQ(lintok.start, 5);
    EXPECT_EQ(lintok.pos, 8);
}

} // namespace
