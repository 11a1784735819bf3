/* version.cc: vorl-opt's own version strings, printed by "-version" and
 * recorded in the "version_history" of every file it writes. They replace
 * the library's "unknown" stand-ins (vorl/lib_ver.h). */
#include "vorl/lib_ver.h"

#define OPT_STAMP_STRING(x) #x
#define OPT_STAMP_VALUE(x) OPT_STAMP_STRING(x)

const char *prog_ver_string = "1.0";
const char *prog_who_string =
    "built " __DATE__ " with g++ " OPT_STAMP_VALUE(__GNUC__) "." OPT_STAMP_VALUE(
        __GNUC_MINOR__) "." OPT_STAMP_VALUE(__GNUC_PATCHLEVEL__);
const char *prog_vorl_string = "1.1.2";
