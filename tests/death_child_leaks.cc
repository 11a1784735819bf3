// Leak checking is off in the children of death tests, and only there: such
// a child ends on purpose through the library's error exit while its objects
// are still allocated, and a leak report would change the exit status the
// test expects. The parent and every other test keep the check.
#include <gtest/gtest.h>

// The leak checker calls this hook once, at exit.
extern "C" int __lsan_is_turned_off()
{
    return ::testing::internal::InDeathTestChild() ? 1 : 0;
}
