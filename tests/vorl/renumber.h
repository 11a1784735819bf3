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

// A line of s from pos: where it ends, where its leading spaces end (k) and
// where the digits after them end (d == k when there are none).
struct line_head {
    size_t eol, k, d;
};

inline line_head head_of(const std::string &s, size_t pos)
{
    size_t eol = s.find('\n', pos);
    if (eol == std::string::npos) eol = s.size();
    size_t k = s.find_first_not_of(' ', pos);
    if (k == std::string::npos || k > eol) k = eol;
    return {eol, k, digits_end(s, k, eol)};
}

// s with each instruction number (one that starts a line, after spaces and
// before a colon, and one after "nd#") replaced by its rank among the
// numbers that start lines, in order of first appearance. Written out by
// hand: std::regex draws false warnings from gcc in sanitized builds.
inline std::string renumbered(const std::string &s)
{
    std::map<std::string, int> order;
    for (size_t pos = 0; pos < s.size();) {
        line_head h = head_of(s, pos);
        if (h.d > h.k && h.d < h.eol && s[h.d] == ':')
            order.emplace(s.substr(h.k, h.d - h.k), (int)order.size() + 1);
        pos = h.eol + 1;
    }
    auto rank = [&](const std::string &n) {
        auto f = order.find(n);
        return f != order.end() ? std::to_string(f->second) : n;
    };
    std::string out;
    for (size_t pos = 0; pos < s.size();) {
        line_head h = head_of(s, pos);
        size_t d = h.d;
        out += s.substr(pos, h.k - pos);
        if (d > h.k) out += rank(s.substr(h.k, d - h.k));
        for (size_t at = s.find("nd#", d); at != std::string::npos && at < h.eol; at = s.find("nd#", d)) {
            size_t e = digits_end(s, at + 3, h.eol);
            out += s.substr(d, at + 3 - d);
            out += e > at + 3 ? rank(s.substr(at + 3, e - at - 3)) : "";
            d = e;
        }
        out += s.substr(d, h.eol - d);
        if (h.eol < s.size()) out += '\n';
        pos = h.eol + 1;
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
