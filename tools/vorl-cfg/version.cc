/* version.cc: vorl-cfg's own version strings, printed by "-version". They
 * replace the library's "unknown" stand-ins (vorl/lib_ver.h). */
#include "vorl/lib_ver.h"

#define CFG_STAMP_STRING(x) #x
#define CFG_STAMP_VALUE(x) CFG_STAMP_STRING(x)

const char *prog_ver_string = "1.0";
const char *prog_who_string =
    "built " __DATE__ " with g++ " CFG_STAMP_VALUE(__GNUC__) "." CFG_STAMP_VALUE(
        __GNUC_MINOR__) "." CFG_STAMP_VALUE(__GNUC_PATCHLEVEL__);
const char *prog_vorl_string = "1.1.2";
