/* harness.h: running the library on one fuzzer input inside one process.
 *
 * The library reports a refused input by an error line or an assertion,
 * both of which end the program; under a fuzzer they are expected answers,
 * not findings. run_guarded sets the library's error hook
 * (_vorl_longjmp_env) so that they jump back here instead, and then puts
 * the process back into the state of a fresh start: a new library
 * initialisation, the files the interrupted run left open closed, its
 * temporaries removed. What the interrupted run had built is abandoned
 * (it may be half-made and cannot be deleted safely); the interned strings
 * go with the string table, which is rebuilt each time.
 *
 * Anything else that goes wrong (a sanitizer report, a signal, a hang, a
 * huge allocation, a failed expectation below) is a finding.
 */
#ifndef VORL_FUZZ_HARNESS_H
#define VORL_FUZZ_HARNESS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace vorl_fuzz {

/* Starts the library once per process: the program name, standard output
 * to /dev/null (the listings are not looked at), a private folder for the
 * input and output files. */
void start(const char *program);

/* A path in the process's private folder. */
std::string path(const char *name);

/* Writes the bytes to a file of the private folder. */
void put_file(const std::string &file, const uint8_t *data, size_t size);

/* Runs fn with a freshly initialised library. TRUE when it ran to its end;
 * FALSE when the library refused (an error line or an assertion), after
 * which the state is reset as described above. */
bool run_guarded(const std::function<void()> &fn);

/* Runs fn with standard output going to a string, which is returned. */
std::string captured_stdout(const std::function<void()> &fn, bool *completed);

/* A finding: a message on standard error and an abort, which the fuzzer
 * records with the input. */
[[noreturn]] void finding(const char *what, const std::string &detail = "");

}  // namespace vorl_fuzz

#endif /* VORL_FUZZ_HARNESS_H */
