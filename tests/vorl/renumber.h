// Printed bodies compared across a conversion or a copy: instructions made
// on the way get new numbers, so the numbers are replaced by their rank of
// first appearance as a line number.
#ifndef TESTS_VORL_RENUMBER_H
#define TESTS_VORL_RENUMBER_H

#include <map>
#include <string>

namespace vorl_text {

// The end of the run of digits that starts at k (k itself when none).
inline size_t digits_end(const std::string &s, size_t k, size_t end)
{
    while (k < end && s[k] >= '0' && s[k] <= '9') k++;
    return k;
}

// s with each instruction number (one that starts a line, after spaces and
// before a colon, and one after "nd#") replaced by its rank among the
// numbers that start lines, in order of first appearance. Written out by
// hand: std::regex draws false warnings from gcc in sanitized builds.
inline std::string renumbered(const std::string &s)
{
    std::map<std::string, int> order;
    for (size_t pos = 0; pos < s.size();) {
        size_t eol = s.find('\n', pos);
        if (eol == std::string::npos) eol = s.size();
        size_t k = s.find_first_not_of(' ', pos);
        if (k == std::string::npos || k > eol) k = eol;
        size_t d = digits_end(s, k, eol);
        if (d > k && d < eol && s[d] == ':') order.emplace(s.substr(k, d - k), (int)order.size() + 1);
        pos = eol + 1;
    }
    auto rank = [&](const std::string &n) {
        auto f = order.find(n);
        return f != order.end() ? std::to_string(f->second) : n;
    };
    std::string out;
    for (size_t pos = 0; pos < s.size();) {
        size_t eol = s.find('\n', pos);
        if (eol == std::string::npos) eol = s.size();
        size_t k = s.find_first_not_of(' ', pos);
        if (k == std::string::npos || k > eol) k = eol;
        size_t d = digits_end(s, k, eol);
        out += s.substr(pos, k - pos);
        if (d > k) out += rank(s.substr(k, d - k));
        for (size_t at = s.find("nd#", d); at != std::string::npos && at < eol; at = s.find("nd#", d)) {
            size_t e = digits_end(s, at + 3, eol);
            out += s.substr(d, at + 3 - d);
            out += e > at + 3 ? rank(s.substr(at + 3, e - at - 3)) : "";
            d = e;
        }
        out += s.substr(d, eol - d);
        if (eol < s.size()) out += '\n';
        pos = eol + 1;
    }
    return out;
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
