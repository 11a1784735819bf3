// Text in tests: what a printing function writes on a FILE*, and a message
// made into a regular expression that matches it literally (death tests
// match the messages they expect as regular expressions).
#ifndef TESTS_VORL_TEXT_CAPTURE_H
#define TESTS_VORL_TEXT_CAPTURE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace test_text {

inline std::string lit(const std::string &s)
{
    std::string r;
    for (char c : s) {
        if (strchr(".[]()*+?{}|^$\\", c) != nullptr) r.push_back('\\');
        r.push_back(c);
    }
    return r;
}

template <typename F> std::string printed(F f)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    f(fp);
    fclose(fp);
    std::string result(buf, len);
    free(buf);
    return result;
}

}  // namespace test_text

#endif
