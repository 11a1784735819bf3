/* prog_ver.cc: vorl-simple's own version strings, printed by "-version" and
 * recorded in the "version_history" of every file the program writes. They
 * replace the library's "unknown" stand-ins (vorl/lib_ver.h). */
#include "vorl/lib_ver.h"

#define PROG_STAMP_STRING(x) #x
#define PROG_STAMP_VALUE(x) PROG_STAMP_STRING(x)

const char *prog_ver_string = "5.9 (plus local changes)";
const char *prog_who_string =
    "built " __DATE__ " with g++ " PROG_STAMP_VALUE(__GNUC__) "." PROG_STAMP_VALUE(
        __GNUC_MINOR__) "." PROG_STAMP_VALUE(__GNUC_PATCHLEVEL__);
const char *prog_vorl_string = "1.1.2";
