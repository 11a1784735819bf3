/* lib_ver.h: version strings of the library and of the program using it.
 *
 * The library's strings are fixed when the library is built. The program's
 * strings are the program's own: each program defines them in its version
 * source (pass/prog_ver.cc for vorl-simple). The library carries weak
 * stand-ins ("unknown") so that programs without a version of their own,
 * such as test drivers, still link; a program's definitions replace them
 * when its version source is linked as an object file.
 *
 * The "-version" banner (initvorl.cc), the writer version of every file
 * header (vorlstreams.cc) and the "history"/"version_history" annotations
 * (fileset.cc) print these texts.
 */
#ifndef VORL_LIB_VER_H
#define VORL_LIB_VER_H

/* The library's version, a dotted number. */
extern const char *libvorl_ver_string;
/* The library's build stamp: build date and compiler. */
extern const char *libvorl_who_string;
/* The version of the distribution the library belongs to; also the writer
 * version in every file header. */
extern const char *libvorl_vorl_string;

/* The program's version (with a free-text remark), its build stamp and the
 * distribution version it was built against. */
extern const char *prog_ver_string;
extern const char *prog_who_string;
extern const char *prog_vorl_string;

#endif /* VORL_LIB_VER_H */
