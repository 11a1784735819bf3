// Printed bodies compared across a conversion or a copy: instructions made
// on the way get new numbers, so the numbers are replaced by their rank of
// first appearance as a line number.
#ifndef TESTS_VORL_RENUMBER_H
#define TESTS_VORL_RENUMBER_H

#include <map>
#include <regex>
#include <string>

namespace vorl_text {

inline std::string renumbered(const std::string &s)
{
    std::map<std::string, int> order;
    std::regex line_no("^( *)([0-9]+):", std::regex::multiline);
    for (std::sregex_iterator it(s.begin(), s.end(), line_no), end; it != end; ++it)
        order.emplace((*it)[2].str(), (int)order.size() + 1);
    std::string out;
    std::regex num("(^ *|nd#)([0-9]+)(:?)", std::regex::multiline);
    size_t last = 0;
    for (std::sregex_iterator it(s.begin(), s.end(), num), end; it != end; ++it) {
        out += s.substr(last, it->position() - last);
        auto f = order.find((*it)[2].str());
        out += (*it)[1].str() +
               (f != order.end() ? std::to_string(f->second) : (*it)[2].str()) +
               (*it)[3].str();
        last = it->position() + it->length();
    }
    return out + s.substr(last);
}

// s with every occurrence of `from` replaced by `to`.
inline std::string replaced(std::string s, const std::string &from, const std::string &to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

}  // namespace vorl_text

#endif
