// Reader of the reference files the oracle scripts under tests/data write:
// '#' starts a comment line, a line that begins with a letter is a keyword
// followed by its values, any other line is a row of numbers.
#pragma once

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

namespace vxtest {

// Calls keyed(key, rest) for keyword lines and row(line) for number rows;
// false when the file cannot be opened.
template <class Keyed, class Row>
bool read_ref_lines(const std::string& path, Keyed keyed, Row row)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream ls(line);
        if (std::isalpha(static_cast<unsigned char>(line[0]))) {
            std::string k;
            ls >> k;
            keyed(k, ls);
        } else {
            row(ls);
        }
    }
    return true;
}

}  // namespace vxtest
