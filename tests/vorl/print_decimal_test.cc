// The decimal printers of the listings: their text must be printf's for
// every value and width, since listings and dumps are compared byte for
// byte with those of earlier builds.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "text_capture.h"
#include "vorl/misc.h"

using test_text::printed;

namespace {

TEST(PrintDecimal, SameTextAsPrintf)
{
    const long values[] = {0, 7, -7, 9, 10, -10, 99, 100, 999, 1000, -1000,
                           123456789, INT_MAX, INT_MIN, LONG_MAX, LONG_MIN};
    const int widths[] = {0, 1, 3, 4, 12, 25};
    for (long v : values) {
        for (int w : widths) {
            char want[64];
            snprintf(want, sizeof want, "%*ld", w, v);
            EXPECT_EQ(printed([&](FILE *fp) { print_decimal(fp, v, w); }), want)
                << "value " << v << " width " << w;
            unsigned long u = static_cast<unsigned long>(v);
            snprintf(want, sizeof want, "%*lu", w, u);
            EXPECT_EQ(printed([&](FILE *fp) { print_decimal_unsigned(fp, u, w); }),
                      want)
                << "value " << u << " width " << w;
        }
    }
}

}  // namespace
