#!/usr/bin/env python3
"""Round trip of C programs through the toolkit, compared with a native build.

For each C program: build it natively (gcc -O0) and run it; then translate it
with vorl-cc, pass it through vorl-simple (in.vorl out.vorl), write it back as
C with vorl-to-c, build that with gcc and run it. The two runs must end with
the same exit status and print the same standard output. Every run has a
timeout.

Usage: run.py [options] [FILE.c | FOLDER]... [--linked FOLDER]...
  A folder stands for its *.c files (not its subfolders). A file with dg-
  directives is a gcc test, and so is every file of gcc's torture execute
  folder (gcc runs them all; see TORTURE RULES); files that include
  "csmith.h", and those --csmith generates, are csmith programs; the others
  are the project's own programs.
  --linked FOLDER adds the programs of several C files in it (see LINKED
  PROGRAMS).
  One line per program, then the closing line "N passed, M failed, K
  refused" (", X known failures" when a list of them exists). Exit status 0
  when nothing but known failures failed.

Outcomes:
  PASS     same exit status and standard output
  FAIL     anything else: a tool crashed or reported an error, the translated
           program did not build, timed out, or behaved differently
  REFUSED  vorl-cc refused a construct it documents as unsupported (exit
           status 1 with a "FILE:LINE: unsupported: WHAT" line)
  SKIP     the skip rule of the corpus excludes the program (not counted in
           the closing line; their number is printed on the line before it)
  KNOWN    a failure of a program on the list of known failures
           (known_failures.txt: a fault found and reported, not yet fixed);
           counted apart ("X known failures") and not failing the run. A
           listed program that passes is reported so that it leaves the list.

TORTURE RULES (gcc tests: gcc.c-torture/execute, gcc.dg, ...). A test runs
when its dg-do directive says run; without one, when it is in gcc's
torture execute folder (in gcc.dg the default is compile); the others are
skipped. A test passes natively by returning 0 or calling exit(0) and fails
by calling abort(). It is built natively with -w and the options of its
dg-options / dg-additional-options lines (those without a target
selector); those that change the language (-std=, -D, -U, -fgnu89-inline)
go to vorl-cc too, and to the clang check below. One rule skips what vorl-cc
does not take: a test is skipped when its text matches one of
SKIP_PATTERNS (dg- directives other than dg-do, dg-options,
dg-additional-options, the effective targets an x86-64 host has (lp64
and int128, or ilp32 under --m32),
dg-prune-output, and dg-skip-if for other machines only; GNU extensions
such as label values, range designators and nested functions (vorl-cc
takes statement expressions, case ranges and typeof); inline asm; complex
numbers; bit-fields; variadic function definitions; alloca; setjmp and
longjmp; attributes other than those that only steer gcc's optimiser and
those whose meaning vorl-cc keeps, CARRIED_ATTRIBUTES),
when clang (vorl-cc's front end) rejects it (GNU extensions that clang does
not implement), or when its native build fails or its native run does not
exit with status 0 (the test is not valid on this host). Variable-length
arrays, casts to unions and initialised flexible array members are found
by clang's warnings for them (CLANG_RULE). The text the rule reads is the
test's and that of the C files it includes.
The plain grep rule keeps what this rule keeps less every test whose text
names __builtin_ or __attribute__ at all; its count is printed apart
("plain grep rule: ..."), and a refusal of a test it keeps is a failure.
Builtins need no mapping: vorl-cc calls the library function for those
that stand for one (__builtin_abort, __builtin_memcpy, __builtin_strlen,
...), writes out the bit and floating-point classification builtins, and
refuses the others as unsupported.

LINKED PROGRAMS. Each file of the program goes through vorl-cc,
vorl-simple and vorl-to-c on its own, and gcc links the translated files
(the native build compiles and links the C files in one gcc command). In a
--linked folder, each subfolder with C files is one program (the project's
own, tests/run/multi), and the files named NAME_0.c, NAME_1.c, ...
(gcc.dg/lto) or NAME_main.c, NAME_x.c, NAME_y.c (gcc.dg/compat) make one
gcc test program NAME. gcc test programs follow the torture rules over the
text of all their files; also allowed are the lto directives that only say
how gcc's link-time optimiser builds them (dg-lto-do run, dg-lto-options,
dg-extra-ld-options), and lto programs that do not run (dg-lto-do link,
assemble) are skipped.

CSMITH RULES. Programs come from fixed seeds with the options of
CSMITH_OPTIONS: no bit-fields, unions, volatiles, packed structures, argc,
long long or 64-bit arithmetic, and, with the volatiles, no volatile
pointers; --csmith-wide drops only bit-fields (which vorl-cc refuses) and
argc (CSMITH_WIDE_OPTIONS). They are built with -I/usr/include/csmith. A seed whose native
program does not finish within the timeout is skipped (it loops long).

PASSES AND COUNTS. --passes "ARGS" runs vorl-opt ARGS (for instance
"-load ./fold.so -pass fold") in place of vorl-simple; the program with the
passes must behave as the native one, and when only the passes make it
differ the failure shows the first line where the outputs without and with
them part. --count translates with vorl-to-c --count and notes each
program's dynamic instruction count ("count N"); with --passes the program
is also built without them, and the note is "count N -> M (M/N)". The
closing lines give the programs, passed and failed, and with --passes the
geometric mean of the ratios over the programs that passed; --csv FILE
writes one row per program (program, outcome, untransformed, transformed,
ratio) and a TOTAL row.

Torture and csmith programs whose native build behaves differently in two
runs (they print addresses, say) are skipped; among the project's own
programs that is a failure, and so is a refusal.
"""

import argparse
import concurrent.futures
import os
import math
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))

# Effective targets that hold on every x86-64 Linux host, and those that
# hold only for its 64-bit ABI (LP64) or only under -m32 (ILP32).
COMMON_TARGETS = r"int32plus|int32|size32plus|stdint_types|ptr32plus|large_double|" \
                 r"double64|double64plus|size20plus|int16|sync_char_short|sync_int_long"
LP64_TARGETS = r"|int128|lp64"
ILP32_TARGETS = r"|ilp32"

# The skip rule of the torture tests: one pattern per construct.
# A dg-skip-if for other machines only (a list of target triplets none of
# which is x86-64, i?86, Linux or every target) skips nothing here.
OTHER_TARGETS_SKIP = (r"skip-if\s+\"[^\"]*\"\s+\{\s*(?:(?!x86_64|i\?86|\*-\*-\*|\S*linux)"
                      r"[\w*?.]+-[\w*?.-]+\s*)+\}")


def directive_re(m32, linked):
    """A dg- directive that the skip rule does not allow, for the ABI of the
    run (-m32 or not) and the kind of test."""
    host = "(" + COMMON_TARGETS + (ILP32_TARGETS if m32 else LP64_TARGETS) + ")"
    return re.compile(r"dg-(?!(do\b|options\b|additional-options\b|prune-output\b|"
                      r"require-effective-target\s+" + host + r"\s*\}|" + OTHER_TARGETS_SKIP +
                      (LINKED_DIRECTIVES if linked else "") + r"))[a-z-]+")
# Programs of several files (gcc.dg/lto) also say how gcc's link-time
# optimiser should build them; that changes nothing a native -O0 build does.
LINKED_DIRECTIVES = r"|lto-do\s+run\b|lto-options\b|extra-ld-options\b"
SKIP_PATTERNS = [
    ("dg- directive", "directive"),
    ("attribute", None),
    ("inline asm", r"\basm\b|__asm"),
    ("complex", r"_Complex|__complex\b|__complex__|\bcomplex\b|__real__|__imag__|\b_Imaginary\b"),
    ("bit-field", r"\b(int|unsigned|signed|char|short|long|_Bool|\w+_t|[A-Z]\w*)\s+"
                  r"(\w+\s*(\[[^]]*\]\s*)?,\s*)*\w*\s*:\s*[\w()+\-*/ ]+\s*[;,]"),
    ("variadic definition", r"\.\.\.\s*\)\s*(\n\s*)?\{|va_start|va_arg|<stdarg\.h>"),
    ("alloca", r"\balloca\b|__builtin_alloca"),
    ("setjmp", r"setjmp|longjmp"),
    ("label value", r"&&\s*[A-Za-z_]\w*\s*[,;})\]]|goto\s*\*"),
    ("range designator", r"\[\s*[\w+\-]+\s*\.\.\.\s*[\w+\-]+\s*\]"),
    ("nested function", r"__label__"),
    ("vector or wide type", r"__int128|_Float\d|__float128|_Decimal|__fp16|_Atomic"),
    ("signals or threads", r"\bsignal\s*\(|pthread|\bfork\s*\("),
]
SKIP_RE = [(why, re.compile(p) if p and p != "directive" else p) for why, p in SKIP_PATTERNS]

# Attributes that only steer gcc's optimiser or warnings: a test that uses
# no others is not skipped for them (vorl-cc ignores them).
HARMLESS_ATTRIBUTES = {
    "noinline", "noipa", "noclone", "always_inline", "used", "unused",
    "noreturn", "nothrow", "const", "pure", "cold", "hot", "leaf",
    "warn_unused_result", "artificial", "flatten", "returns_twice", "malloc",
    "nonnull", "format", "no_icf", "no_reorder", "externally_visible", "optimize",
}
# Attributes whose meaning vorl-cc keeps: layouts and alignments that clang
# computes (packed, aligned, mode), may_alias (vorl-to-c's loads obey no
# aliasing rule anyway), gnu_inline, and those carried as annotations on the
# symbol and written back (weak, alias, section, constructor, destructor).
CARRIED_ATTRIBUTES = {
    "packed", "aligned", "mode", "may_alias", "gnu_inline",
    "weak", "alias", "section", "constructor", "destructor",
}


def semantic_attribute(text):
    """The first attribute of the text that is not harmless, or None."""
    for m in re.finditer(r"__attribute(?:__)?\s*\(\(((?:[^()]|\([^()]*\))*)\)\)", text):
        for item in re.split(r",(?![^()]*\))", m.group(1)):
            name = item.strip().split("(")[0].strip().strip("_")
            if name and name not in HARMLESS_ATTRIBUTES and name not in CARRIED_ATTRIBUTES:
                return "__attribute__((" + name
    m = re.search(r"__attribute|\[\[\s*\w", text)
    if m and not re.search(r"__attribute(?:__)?\s*\(\(", text[m.start():m.start() + 40]):
        return m.group(0)
    return None

CSMITH_OPTIONS = [
    "--no-bitfields", "--no-unions", "--no-volatiles", "--no-volatile-pointers",
    "--no-packed-struct", "--no-argc", "--no-longlong", "--no-math64",
]
# --csmith-wide: everything vorl-cc takes (it refuses bit-fields; argc only
# changes what main prints when given an argument).
CSMITH_WIDE_OPTIONS = ["--no-bitfields", "--no-argc"]


NESTED_DEF = re.compile(r"\b(?!(?:if|while|for|switch|return|sizeof|else|do)\b)[A-Za-z_]\w*[\s*]+"
                        r"(?!(?:if|while|for|switch|return|sizeof)\b)[A-Za-z_]\w*\s*"
                        r"\([^;{}()]*(\([^;{}()]*\)[^;{}()]*)*\)\s*\{")


def nested_function(text):
    """A function definition inside a function body (a GNU extension), or
    None; comments, strings and preprocessor lines are left out."""
    code = re.sub(r"/\*.*?\*/|//[^\n]*|\"(\\.|[^\"\\])*\"|'(\\.|[^'\\])*'", " ", text, flags=re.S)
    code = re.sub(r"^\s*#.*$", " ", code, flags=re.M)
    depth, start = 0, 0
    for k, c in enumerate(code):
        if c == "{":
            if depth >= 1:
                m = NESTED_DEF.search(code, start, k + 1)
                if m and m.end() == k + 1:
                    return m.group(0)
            depth += 1
            start = k + 1
        elif c == "}":
            depth = max(0, depth - 1)
            start = k + 1
        elif c == ";":
            start = k + 1
    return None


def torture_skip(text, linked=False, m32=False):
    """The reason the skip rule gives for a gcc test (the text of all its
    files, with what they include), or None."""
    hit = nested_function(text)
    if hit:
        return "nested function (%s)" % " ".join(hit.split())[:30]
    for why, rx in SKIP_RE:
        if rx == "directive":
            rx = directive_re(m32, linked)
        hit = semantic_attribute(text) if rx is None else rx.search(text)
        if hit:
            return "%s (%s)" % (why, (hit if rx is None else hit.group(0)).strip()[:30])
    return None


def source_text(path, seen=None):
    """The file's text followed by that of the C files it includes with
    #include "....c" from its own folder (torture tests include each other;
    headers are left out: the compat tests' common header defines macros
    for complex numbers whether a test uses them or not)."""
    seen = set() if seen is None else seen
    path = os.path.abspath(path)
    if path in seen or not os.path.isfile(path):
        return ""
    seen.add(path)
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    for m in re.finditer(r'^\s*#\s*include\s*"([^"]+\.c)"', text, re.M):
        text += "\n" + source_text(os.path.join(os.path.dirname(path), m.group(1)), seen)
    return text


# Constructs the skip rule leaves to clang to find, as the warnings that
# name them: variable-length arrays, casts to unions and initialised
# flexible array members (GNU extensions).
CLANG_RULE = [("variable-length array", "vla"), ("cast to a union", "gnu-union-cast"),
              ("initialised flexible array member", "gnu-flexible-array-initializer")]

# The plain grep rule: what the skip rule keeps, less every file that names
# a builtin or an attribute at all.
PLAIN_DROP = re.compile(r"__builtin_|__attribute__")


def dg_action(text, path):
    """What a gcc test asks to be done with it: the action of its dg-do
    directive (run, link, compile, ...; the first one without a target
    selector, or failing that the first), else the default of its folder as
    gcc's own harness has it: run in gcc.c-torture/execute, compile in
    gcc.dg and the others."""
    acts = re.findall(r"\{\s*dg-do\s+(\w+)(\s*\{[^}]*\})?\s*\}", text)
    for act, sel in acts:
        if not sel:
            return act
    if acts:
        return acts[0][0]
    return "run" if os.path.basename(os.path.dirname(os.path.abspath(path))) == "execute" else "compile"


def dg_options(text):
    """Options of dg-options / dg-additional-options lines without a target."""
    opts = []
    for m in re.finditer(r"\{\s*dg-(?:additional-)?options\s+(\"[^\"]*\"|\{[^}]*\})\s*\}", text):
        opts += m.group(1).strip('"{} ').replace('"', " ").split()
    return opts


# Installed with the kit as P/share/vorl/run.py, the harness takes the tools
# from P/bin.
INSTALLED_PREFIX = os.path.dirname(os.path.dirname(HERE))
DEFAULT_BUILD = (INSTALLED_PREFIX if os.path.basename(HERE) == "vorl" and
                 os.path.isfile(os.path.join(INSTALLED_PREFIX, "bin", "vorl-opt"))
                 else os.path.join(REPO, "build"))


class Tools:
    def __init__(self, build):
        def tool(folder, name):
            installed = os.path.join(build, "bin", name)
            return installed if os.path.isfile(installed) else os.path.join(build, folder, name)
        self.cc = tool(os.path.join("tools", "vorl-cc"), "vorl-cc")
        self.simple = tool("pass", "vorl-simple")
        self.opt = tool(os.path.join("tools", "vorl-opt"), "vorl-opt")
        self.to_c = tool(os.path.join("tools", "vorl-to-c"), "vorl-to-c")
        for t in (self.cc, self.simple, self.opt, self.to_c):
            if not os.access(t, os.X_OK):
                sys.exit("run.py: %s is not built (use --build)" % t)


def run(cmd, timeout, cwd=None):
    """(status, stdout bytes, stderr text); status None after a timeout."""
    try:
        p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=timeout, cwd=cwd)
        return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return None, b"", "timed out after %gs" % timeout


def first_line(text):
    """The line of a tool's message that says most: an assertion's text,
    an error, or else the first line."""
    lines = text.splitlines()
    for k, line in enumerate(lines):
        if line.startswith("**** Assertion failure") and k + 1 < len(lines):
            return (line + " " + lines[k + 1]).replace("**** ", "").strip()[:200]
    for line in lines:
        if "error" in line.lower():
            return line.strip()[:160]
    for line in text.splitlines():
        if line.strip():
            return line.strip()[:160]
    return "(no message)"


def status_text(rc):
    if rc is None:
        return "timeout"
    if rc < 0:
        return "signal %d" % -rc
    return "status %d" % rc


def clang_skip(files, timeout, lang_flags):
    """The reason clang gives to skip a gcc test, or None: it rejects the
    program (GNU extensions clang does not implement), or finds one of the
    constructs of CLANG_RULE. lang_flags are the options that vorl-cc gets
    too (the test's -std=, -D, ...; -m32), so clang reads the program as
    vorl-cc's front end will."""
    if not shutil.which("clang"):
        return None
    # Warnings stay warnings, except those of CLANG_RULE (-w would silence
    # those too, and -Wno-everything the ones that are errors by default).
    flags = ["-Werror=" + w for _, w in CLANG_RULE] + lang_flags
    for f in files:
        rc, _, err = run(["clang", "-fsyntax-only"] + flags + [f], timeout)
        if rc != 0:
            for why, w in CLANG_RULE:
                if "-W%s]" % w in err:
                    return why + " (clang)"
            return "clang rejects it: " + first_line(err)
    return None


def check(prog, tools, args, work):
    """One program through both builds; returns (outcome, detail, plain,
    counts) where plain says whether the plain grep rule keeps it (torture
    tests only) and counts are the dynamic instruction counts of --count
    (see round_trip), or None."""
    name, files, kind = prog
    base = os.path.join(work, re.sub(r"[^\w.-]", "_", os.path.relpath(os.path.abspath(files[0]), "/")))
    text = "\n".join(source_text(f) for f in files)
    gcc_test = kind in ("torture", "gcc-linked")
    plain = False
    cflags, ccflags = [], []
    if gcc_test:
        if kind == "gcc-linked" and "dg-lto-do" in text and not re.search(r"dg-lto-do\s+run\b", text):
            return "SKIP", "not a test that runs", False, None
        action = dg_action(text, files[0])
        if kind == "torture" and action != "run":
            return "SKIP", "not a test that runs (dg-do %s)" % action, False, None
        cflags = dg_options(text)
        # The options that change the language go to vorl-cc as well.
        ccflags = [o for o in cflags if o.startswith(("-std=", "-D", "-U")) or o == "-fgnu89-inline"]
        why = (torture_skip(text, kind == "gcc-linked", args.m32) or
               clang_skip(files, args.timeout * 6, ccflags + (["-m32"] if args.m32 else [])))
        if why:
            return "SKIP", why, False, None
        plain = kind == "torture" and not PLAIN_DROP.search(text)
    elif kind == "csmith":
        cflags = ccflags = ["-I/usr/include/csmith"]
    if args.m32:
        cflags, ccflags = cflags + ["-m32"], ccflags + ["-m32"]
    outcome, detail, counts = round_trip(files, kind, base, cflags, ccflags, tools, args)
    if outcome == "REFUSED" and kind in ("plain", "linked"):
        # The project's own programs are written to run.
        outcome, detail = "FAIL", "refused: " + detail
    return outcome, detail, plain, counts


def first_difference(a, b):
    """(line number, a's line, b's line) of the first line where the
    outputs a and b differ ("<end>" past the end of one)."""
    al, bl = a.splitlines(), b.splitlines()
    k = next((i for i in range(min(len(al), len(bl))) if al[i] != bl[i]), min(len(al), len(bl)))
    return (k + 1, (al[k] if k < len(al) else b"<end>")[:60],
            (bl[k] if k < len(bl) else b"<end>")[:60])


COUNT_LINE = re.compile(r"dynamic instruction count: (\d+)")


def round_trip(files, kind, base, cflags, ccflags, tools, args):
    """The native build and run, then the translated ones: (outcome,
    detail, counts). Without --passes the translation goes through
    vorl-simple; with them through vorl-opt and the passes, and, with
    --count, also through vorl-simple for the count without them. counts
    is None without --count, else (untransformed, transformed), the second
    None without --passes."""
    cwd = os.path.dirname(os.path.abspath(files[0]))
    libs = ["-lm"]
    checked = kind in ("plain", "linked")   # the project's own programs

    rc, out, err = run(["gcc", "-O0", "-w"] + cflags + files + ["-o", base + ".native"] + libs,
                       args.timeout * 6)
    if rc != 0:
        if checked:
            return "FAIL", "native build: " + first_line(err), None
        return "SKIP", "native build fails: " + first_line(err), None
    nrc, nout, nerr = run([base + ".native"], args.timeout, cwd)
    if nrc is None:
        if checked:
            return "FAIL", "native run timed out", None
        return "SKIP", "native run longer than %gs" % args.timeout, None
    if kind in ("torture", "gcc-linked") and nrc != 0:
        return "SKIP", "native run ends with " + status_text(nrc), None
    rc2, nout2, _ = run([base + ".native"], args.timeout, cwd)
    if rc2 != nrc or nout2 != nout:
        if checked:
            return "FAIL", "the native program behaves differently from run to run", None
        return "SKIP", "native runs differ from run to run", None

    # Each file on its own through vorl-cc, once for every variant.
    for k, f in enumerate(files):
        unit = base if len(files) == 1 else "%s.%d" % (base, k)
        where = "" if len(files) == 1 else " (%s)" % os.path.basename(f)
        rc, _, err = run([tools.cc] + ccflags + [f, "-o", unit + ".vorl"], args.timeout * 6)
        if rc != 0:
            if rc == 1 and ": unsupported: " in err:
                line = next(l for l in err.splitlines() if ": unsupported: " in l)
                return "REFUSED", line.split(": unsupported: ", 1)[1].strip() + where, None
            return "FAIL", "vorl-cc%s %s: %s" % (where, status_text(rc), first_line(err)), None

    # The variants: (name, the command between vorl-cc and vorl-to-c).
    plain_pass = None if args.no_simple else ("vorl-simple", [tools.simple])
    if args.passes is None:
        variants = [plain_pass or ("", None)]
    else:
        variants = ([plain_pass or ("", None)] if args.count else []) + \
                   [("vorl-opt", [tools.opt] + shlex.split(args.passes))]
    counts, outputs = [], []
    for tag, middle in variants:
        outcome, detail, res = translated_run(files, base, tag, middle, tools, args, cwd)
        if outcome:
            return outcome, detail, None
        trc, tout, terr = res
        what = "translated program" if args.passes is None or tag != "vorl-opt" else \
               "program with the passes"
        if trc != nrc:
            return "FAIL", "%s ends with %s, native with %s" % (
                what, status_text(trc), status_text(nrc)), None
        if tout != nout:
            if outputs and outputs[0] == nout:
                k, a, b = first_difference(outputs[0], tout)
                return "FAIL", "the passes change standard output at line %d: without %r, " \
                               "with %r" % (k, a, b), None
            k, a, b = first_difference(nout, tout)
            return "FAIL", "standard output of the %s differs at line %d: native %r, " \
                           "translated %r" % (what, k, a, b), None
        outputs.append(tout)
        if args.count:
            found = COUNT_LINE.findall(terr)
            if len(found) != 1:
                return "FAIL", "%s: not one dynamic instruction count on standard error" % what, None
            counts.append(int(found[0]))
    if not args.count:
        return "PASS", "", None
    return "PASS", "", (counts[0], counts[1] if len(counts) > 1 else None)


def translated_run(files, base, tag, middle, tools, args, cwd):
    """One variant of the translation: each file's .vorl through middle (a
    command given in.vorl out.vorl, or None) and vorl-to-c, then one gcc
    link and a run. ("FAIL", detail, None) when a step fails, else
    (None, "", (status, stdout, stderr))."""
    suffix = "." + tag if tag else ""
    units = []
    for k, f in enumerate(files):
        unit = base if len(files) == 1 else "%s.%d" % (base, k)
        where = "" if len(files) == 1 else " (%s)" % os.path.basename(f)
        vorl = unit + ".vorl"
        if middle is not None:
            vorl = unit + suffix + ".vorl"
            rc, _, err = run(middle + [unit + ".vorl", vorl], args.timeout * 6)
            if rc != 0:
                return "FAIL", "%s%s %s: %s" % (tag, where, status_text(rc), first_line(err)), None
        to_c = [tools.to_c] + (["--count"] if args.count else [])
        rc, _, err = run(to_c + [vorl, "-o", unit + suffix + ".out.c"], args.timeout * 6)
        if rc != 0:
            return "FAIL", "vorl-to-c%s %s: %s" % (where, status_text(rc), first_line(err)), None
        units.append(unit + suffix + ".out.c")
    exe = base + suffix + ".out"
    rc, _, err = run(["gcc", "-std=c99", args.opt, "-w"] + (["-m32"] if args.m32 else []) +
                     units + ["-o", exe, "-lm"],
                     args.timeout * 6)
    if rc != 0:
        return "FAIL", "gcc on the translated program: " + first_line(err), None
    return None, "", run([exe], args.timeout * 3, cwd)


def count_text(counts):
    """The per-program note of --count."""
    before, after = counts
    if after is None:
        return "count %d" % before
    return "count %d -> %d (%s)" % (before, after, ratio_text(before, after))


def ratio_text(before, after):
    return "%.4f" % (after / before) if before else "n/a"


def count_summary(rows):
    """The closing lines of --count over rows of (name, outcome, counts):
    programs, passed, failed and the geometric mean of the ratios of the
    programs that passed with both counts."""
    ran = [r for r in rows if r[1] != "SKIP"]
    passed = sum(1 for r in ran if r[1] == "PASS")
    failed = sum(1 for r in ran if r[1] in ("FAIL", "KNOWN"))
    ratios = [c[1] / c[0] for _, o, c in ran
              if o == "PASS" and c and c[1] is not None and c[0] > 0 and c[1] > 0]
    mean = math.exp(sum(math.log(x) for x in ratios) / len(ratios)) if ratios else None
    return len(ran), passed, failed, mean, len(ratios)


def write_csv(path, rows, summary):
    """--csv: one row per program that ran, then a TOTAL row (outcome: the
    counts of programs; ratio: the geometric mean)."""
    import csv
    f = sys.stdout if path == "-" else open(path, "w", newline="")
    w = csv.writer(f)
    w.writerow(["program", "outcome", "untransformed", "transformed", "ratio"])
    for name, outcome, counts in rows:
        if outcome == "SKIP":
            continue
        before, after = counts if counts else (None, None)
        ratio = ratio_text(before, after) if before is not None and after is not None else ""
        w.writerow([name, outcome, "" if before is None else before,
                    "" if after is None else after, ratio])
    programs, passed, failed, mean, _ = summary
    w.writerow(["TOTAL", "%d programs, %d passed, %d failed" % (programs, passed, failed), "", "",
                "" if mean is None else "%.4f" % mean])
    if f is not sys.stdout:
        f.close()


def sample(files, n):
    """n files spread evenly over the list (the same ones every time)."""
    if n <= 0 or n >= len(files):
        return files
    return [files[(k * len(files)) // n] for k in range(n)]


def collect(paths, n):
    """(name, [file], kind) for every program named by paths; n > 0
    samples each folder down to n files."""
    progs = []
    for p in paths:
        if os.path.isdir(p):
            files = sample(sorted(os.path.join(p, f) for f in os.listdir(p) if f.endswith(".c")), n)
        elif os.path.isfile(p):
            files = [p]
        else:
            sys.exit("run.py: %s does not exist (the corpora come from scripts/corpora.sh)" % p)
        for f in files:
            with open(f, "rb") as fp:
                head = fp.read()
            # A gcc test says so by its dg- directives; those of the torture
            # execute folder need none (gcc's harness runs every one).
            if b'#include "csmith.h"' in head[:4096]:
                k = "csmith"
            elif re.search(rb"\{\s*dg-[a-z]", head) or os.path.basename(
                    os.path.dirname(os.path.abspath(f))) == "execute" and "torture" in os.path.abspath(f):
                k = "torture"
            else:
                k = "plain"
            progs.append((f, [f], k))
    return progs


# A file of a gcc test program of several files: NAME_0.c, NAME_1.c, ...
# (gcc.dg/lto) or NAME_main.c, NAME_x.c, NAME_y.c (gcc.dg/compat).
LINKED_PART = re.compile(r"^(.+)_(\d+|main|x|y)\.c$")


def collect_linked(folder, n):
    """Programs of several C files in folder: each subfolder with C files
    is one program (the project's own), and its C files whose names follow
    LINKED_PART make one program per NAME (gcc tests); n > 0 samples."""
    if not os.path.isdir(folder):
        sys.exit("run.py: %s is not a folder (the corpora come from scripts/corpora.sh)" % folder)
    progs, groups = [], {}
    for entry in sorted(os.listdir(folder)):
        path = os.path.join(folder, entry)
        m = LINKED_PART.match(entry)
        if os.path.isdir(path):
            files = sorted(os.path.join(path, f) for f in os.listdir(path) if f.endswith(".c"))
            if files:
                progs.append((path, files, "linked"))
        elif m:
            groups.setdefault(m.group(1), []).append(path)
    order = {"main": -1, "x": 1, "y": 2}
    for stem, files in sorted(groups.items()):
        files.sort(key=lambda f: (order.get(LINKED_PART.match(os.path.basename(f)).group(2), 0), f))
        part = LINKED_PART.match(os.path.basename(files[0])).group(2)
        if part in ("0", "main"):          # a part without its main file is not a program
            progs.append((os.path.join(folder, stem), files, "gcc-linked"))
    return sample(progs, n)


def read_known(path):
    """{program name: reason} from the known-failures list: one program a
    line (its file name, csmith-<seed>.c for csmith seeds), a blank and the
    reason; '#' starts a comment."""
    known = {}
    if path and os.path.exists(path):
        with open(path) as f:
            for line in f:
                line = line.split("#", 1)[0].strip()
                if line:
                    name, _, why = line.partition(" ")
                    known[name] = why.strip()
    return known


def seed_range(text):
    a, _, b = text.partition("-")
    return range(int(a), int(b or a) + 1)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter,
                                 epilog=__doc__.split("\n", 2)[2])
    ap.add_argument("paths", nargs="*", help="C files or folders of C files")
    ap.add_argument("--build", default=os.environ.get("VORL_BUILD_DIR", DEFAULT_BUILD),
                    help="build folder with the tools, or the prefix the kit is installed in "
                         "(default: $VORL_BUILD_DIR, else the kit this copy is installed "
                         "with, else build)")
    ap.add_argument("--csmith", metavar="A-B", help="also run csmith programs of seeds A to B")
    ap.add_argument("--csmith-wide", metavar="A-B",
                    help="also run csmith programs of seeds A to B made with CSMITH_WIDE_OPTIONS")
    ap.add_argument("--linked", action="append", metavar="FOLDER",
                    help="also run the programs of several C files in FOLDER (see LINKED "
                         "PROGRAMS); may be given more than once")
    ap.add_argument("--sample", type=int, default=0, metavar="N",
                    help="take N files spread evenly over each folder given")
    ap.add_argument("--timeout", type=float, default=10, help="seconds per native run (default 10)")
    ap.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--opt", default="-O1", help="gcc optimisation of the translated C (default -O1)")
    ap.add_argument("--count", action="store_true",
                    help="translate with --count and report each program's dynamic instruction "
                         "count; with --passes the count without and with the passes, their "
                         "ratio, and a summary with the geometric mean of the ratios")
    ap.add_argument("--passes", metavar="ARGS",
                    help="run vorl-opt ARGS in place of vorl-simple, e.g. "
                         "--passes \"-load ./fold.so -pass fold\"; a pass that changes what a "
                         "program does fails it")
    ap.add_argument("--csv", metavar="FILE",
                    help="with --count, also write the counts as CSV to FILE (\"-\": standard "
                         "output)")
    ap.add_argument("--m32", action="store_true",
                    help="build and translate every program for 32-bit x86 (-m32 to gcc and "
                         "vorl-cc; needs gcc-multilib)")
    ap.add_argument("--no-simple", action="store_true",
                    help="leave vorl-simple out (to tell its faults from the others)")
    ap.add_argument("--work", help="keep the intermediate files in this folder")
    ap.add_argument("-q", "--quiet", action="store_true", help="print only failures and the totals")
    ap.add_argument("--known", default=os.path.join(HERE, "known_failures.txt"),
                    help="list of known failures (default: known_failures.txt beside run.py)")
    args = ap.parse_intermixed_args()
    if args.csv and not args.count:
        ap.error("--csv needs --count")

    tools = Tools(args.build)
    work = os.path.abspath(args.work or tempfile.mkdtemp(prefix="vorl-run-"))
    os.makedirs(work, exist_ok=True)
    progs = collect(args.paths, args.sample)
    for folder in args.linked or []:
        progs += collect_linked(folder, args.sample)
    generate = []
    for seeds, opts, stem in ((args.csmith, CSMITH_OPTIONS, "csmith"),
                              (args.csmith_wide, CSMITH_WIDE_OPTIONS, "csmith-wide")):
        if not seeds:
            continue
        if shutil.which("csmith") is None:
            sys.exit("run.py: csmith is not installed (scripts/corpora.sh installs it)")
        cdir = os.path.abspath(os.path.join(work, "csmith"))
        os.makedirs(cdir, exist_ok=True)
        for s in seed_range(seeds):
            f = os.path.join(cdir, "%s-%d.c" % (stem, s))
            if not os.path.exists(f):
                generate.append(["csmith", "--seed", str(s)] + opts + ["-o", f])
            progs.append((f, [f], "csmith"))
    # csmith takes up to a second a program: make them side by side, each
    # in a folder of its own (csmith writes and reads platform.info in its
    # working folder, and two of them at once in one folder can fail).
    def make(k_cmd):
        k, cmd = k_cmd
        cwd = os.path.join(work, "csmith", ".gen-%d" % k)
        os.makedirs(cwd, exist_ok=True)
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, cwd=cwd)
        shutil.rmtree(cwd, ignore_errors=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        list(pool.map(make, enumerate(generate)))
    if not progs:
        ap.error("no programs given")

    known = read_known(args.known)
    counts = {"PASS": 0, "FAIL": 0, "REFUSED": 0, "SKIP": 0, "KNOWN": 0}
    plain = {"PASS": 0, "FAIL": 0, "REFUSED": 0, "SKIP": 0, "KNOWN": 0}
    count_rows = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = [pool.submit(check, p, tools, args, work) for p in progs]
        for (p, _, _), fut in zip(progs, futures):
            try:
                outcome, detail, kept, icounts = fut.result()
            except Exception as e:  # a fault of the harness itself
                outcome, detail, kept, icounts = "FAIL", "harness: %r" % e, False, None
            if icounts and not detail:
                detail = count_text(icounts)
            name = os.path.basename(p)
            if kept and outcome == "REFUSED":
                # Every file the plain grep rule keeps must run.
                outcome, detail = "FAIL", "refused, but kept by the plain grep rule: " + detail
            if name in known:
                if outcome == "FAIL":
                    outcome, detail = "KNOWN", "known failure (%s): %s" % (known[name], detail)
                elif outcome == "PASS":
                    detail = "fixed, remove from the known failures"
            counts[outcome] += 1
            count_rows.append((os.path.relpath(p, work) if p.startswith(work) else p, outcome,
                               icounts))
            if kept:
                plain[outcome] += 1
            if not args.quiet or outcome == "FAIL" or (name in known and outcome == "PASS"):
                rel = os.path.relpath(p, work) if p.startswith(work) else p
                print("%-7s %s%s" % (outcome, rel, ": " + detail if detail else ""), flush=True)
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    print("%d skipped" % counts["SKIP"])
    if any(k == "torture" for _, _, k in progs):
        print("plain grep rule (also no __builtin_, no __attribute__): %d kept, %d passed, "
              "%d failed" % (sum(plain.values()), plain["PASS"], plain["FAIL"] + plain["KNOWN"]))
    line = "%d passed, %d failed, %d refused" % (counts["PASS"], counts["FAIL"], counts["REFUSED"])
    if known:
        line += ", %d known failures" % counts["KNOWN"]
    print(line)
    if args.count:
        programs, passed, failed, mean, rated = count_summary(count_rows)
        print("counted: %d programs, %d passed, %d failed" % (programs, passed, failed))
        if args.passes is not None:
            print("geometric mean of the ratios (with the passes / without): %s over %d programs"
                  % ("n/a" if mean is None else "%.4f" % mean, rated))
        if args.csv:
            write_csv(args.csv, count_rows, (programs, passed, failed, mean, rated))
    return 1 if counts["FAIL"] else 0


if __name__ == "__main__":
    sys.exit(main())
