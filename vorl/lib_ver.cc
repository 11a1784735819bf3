/* lib_ver.cc: the library's version strings, and weak stand-ins for the
 * program's (see lib_ver.h). The build stamp names the build date and the
 * compiler. */
#include "vorl/lib_ver.h"

#define VORL_STAMP_STRING(x) #x
#define VORL_STAMP_VALUE(x) VORL_STAMP_STRING(x)

#if defined(__clang__)
#define VORL_COMPILER "clang " __clang_version__
#elif defined(__GNUC__)
#define VORL_COMPILER                                                        \
    "g++ " VORL_STAMP_VALUE(__GNUC__) "." VORL_STAMP_VALUE(__GNUC_MINOR__) \
        "." VORL_STAMP_VALUE(__GNUC_PATCHLEVEL__)
#else
#define VORL_COMPILER "c++"
#endif

const char *libvorl_ver_string = "5.228";
const char *libvorl_who_string = "built " __DATE__ " with " VORL_COMPILER;
const char *libvorl_vorl_string = "1.1.2";

__attribute__((weak)) const char *prog_ver_string = "unknown";
__attribute__((weak)) const char *prog_who_string = "unknown";
__attribute__((weak)) const char *prog_vorl_string = "unknown";
