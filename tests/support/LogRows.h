// The tables of numbers in the text files that the sweeps and loggers write: the rows under a
// head line, each a list of tab-separated numbers.
#pragma once

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport
{

// The numbers of one tab-separated row (a unit after a number, as in "500Hz", is left out).
inline std::vector<double> Numbers(const std::string& line)
{
    std::vector<double> row;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, '\t'))
        if (!cell.empty())
            row.push_back(std::strtod(cell.c_str(), nullptr));
    return row;
}

// The numbers of the rows that follow the first line of `text` beginning with `head`, up to the
// next line that is not a row of numbers.
inline std::vector<std::vector<double>> RowsAfter(const std::string& text, const std::string& head)
{
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    std::string line;
    bool inTable = false;
    while (std::getline(in, line))
    {
        if (!inTable)
        {
            inTable = line.rfind(head, 0) == 0;
            continue;
        }
        if (line.empty() || !(std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-'))
            break;
        rows.push_back(Numbers(line));
    }
    return rows;
}

}  // namespace testsupport
