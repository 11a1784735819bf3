/* version.cc: vorl-dump's own version strings, recorded in the
 * "version_history" of the copies it writes with -o. They replace the
 * library's "unknown" stand-ins (vorl/lib_ver.h). */
#include "vorl/lib_ver.h"

#define DUMP_STAMP_STRING(x) #x
#define DUMP_STAMP_VALUE(x) DUMP_STAMP_STRING(x)

const char *prog_ver_string = "1.0";
const char *prog_who_string =
    "built " __DATE__ " with g++ " DUMP_STAMP_VALUE(__GNUC__) "." DUMP_STAMP_VALUE(
        __GNUC_MINOR__) "." DUMP_STAMP_VALUE(__GNUC_PATCHLEVEL__);
const char *prog_vorl_string = "1.1.2";
