/* tool_message.h: the one-line error of the programs around the library
 * (vorl-cfg, vorl-opt): "PROG: TEXT" on standard error, then exit status 1.
 * Header-only, so each program takes it without a library of its own. */
#ifndef TOOLS_TOOL_MESSAGE_H
#define TOOLS_TOOL_MESSAGE_H

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void vtool_fail(const char *prog, const char *fmt, va_list ap)
{
    fprintf(stderr, "%s: ", prog);
    vfprintf(stderr, fmt, ap);
    fputc('\n', stderr);
    exit(1);
}

#endif /* TOOLS_TOOL_MESSAGE_H */
