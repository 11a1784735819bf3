/* version.cc: vorl-cc's own version strings, printed by "--version" and
 * "-version" and recorded in the "version_history" annotation of every file
 * the program writes. They replace the library's "unknown" stand-ins
 * (vorl/lib_ver.h), since this file is linked as an object. */
#include "vorl/lib_ver.h"

#define CC_STAMP_STRING(x) #x
#define CC_STAMP_VALUE(x) CC_STAMP_STRING(x)

const char *prog_ver_string = "1.0";
const char *prog_who_string =
    "built " __DATE__ " with g++ " CC_STAMP_VALUE(__GNUC__) "." CC_STAMP_VALUE(
        __GNUC_MINOR__) "." CC_STAMP_VALUE(__GNUC_PATCHLEVEL__) " on clang 14";
const char *prog_vorl_string = "1.1.2";
