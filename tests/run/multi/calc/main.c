/* main.c: runs the built-in scripts through the lexer, parser and
   evaluator, then summarises what they printed and what the run cost. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "calc.h"

/* Sends each script through run_one, which parses, evaluates and frees it, and merges the
   statistics of its printed numbers into a total. A generated script follows the fixed ones. The
   evaluator appends numbers to calc_outputs, and run_one finds its own script's share by
   remembering the count at the start. The closing summary sorts that array in place, so it has to
   come after the last run. A script with a syntax error is reported and skipped, and the rest
   still run. */
static const char *const scripts[] = {
    /* arithmetic: precedence, integers and reals, truncating division */
    "x = 3 + 4 * 2;\n"
    "y = (3 + 4) * 2;\n"
    "print \"x y\", x, y;\n"
    "print 7 / 2, -7 / 2, 7 % 3, -7 % 3, 7.0 / 2;\n"
    "print 1.5 * 4, 10 - 2.25, 2 == 2.0, 3 < 2, !0, !5;\n"
    "big = 4611686018427387904;\n"
    "print big * 2, big * 4, -big - big;\n"
    "print 1 && 0 || 1, 0 || 0, (1 < 2) + (2 < 1);\n",

    /* recursion */
    "def fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
    "def fact(n) { if (n <= 1) return 1; return n * fact(n - 1); }\n"
    "def ack(m, n) {\n"
    "  if (m == 0) return n + 1;\n"
    "  if (n == 0) return ack(m - 1, 1);\n"
    "  return ack(m - 1, ack(m, n - 1));\n"
    "}\n"
    "i = 0;\n"
    "while (i <= 15) { print \"fib\", i, fib(i); i = i + 3; }\n"
    "print \"fact\", fact(10), fact(20), fact(21);\n"
    "print \"ack\", ack(2, 3), ack(3, 2);\n"
    "print \"gcd\", gcd(1071, 462), gcd(-48, 18);\n",

    /* loops and a local/global split */
    "count = 0; n = 2;\n"
    "while (n < 200) {\n"
    "  d = 2; prime = 1;\n"
    "  while (d * d <= n && prime) { if (n % d == 0) prime = 0; d = d + 1; }\n"
    "  if (prime) count = count + 1;\n"
    "  n = n + 1;\n"
    "}\n"
    "print \"primes below 200:\", count;\n"
    "def collatz(n) { steps = 0; while (n != 1) { if (n % 2 == 0) n = n / 2; else n = 3 * n + 1; steps = steps + 1; } return steps; }\n"
    "print \"collatz 27:\", collatz(27), \"97:\", collatz(97);\n"
    "def bump(k) { total = total + k; return total; }\n"
    "total = 100; bump(5); bump(7);\n"
    "print \"total\", total;\n"
    "s = 0.0; k = 1;\n"
    "while (k <= 1000) { s = s + 1.0 / (k * k); k = k + 1; }\n"
    "print \"pi approx\", sqrt(6 * s);\n",

    /* builtins */
    "print sqrt(2), pow(2, 10), pow(2, 0.5), abs(-7), abs(-2.5), floor(-2.5);\n"
    "print min(4, 2, 8, 1.5), max(3, 9.5, -1), min(), int(7.9), int(-7.9);\n"
    "print bits(255), bits(-1), bits(1024), mix(1), mix(12345), mix(-1);\n"
    "print hash(0), hash(42), hash(-42);\n",

    /* errors at run time: evaluation goes on after each */
    "print 1 / 0, 5 % 0, 1.0 / 0 > 1e308, -1.0 / 8;\n"
    "print nosuch + 1;\n"
    "print nofunc(3), sqrt(1, 2);\n"
    "def down(n) { return down(n + 1); }\n"
    "print down(0);\n"
    "print \"not reached\";\n",

    /* lexical errors are skipped, a syntax error stops the parse */
    "a = 1 @ + 2;\n"
    "print a $;\n",

    "print (1 + ;\n",
    "def f(x { return x; }\n",
};

/* The evaluator's limits, reached from here through pointers into its table. */
static const int *const depth_limit = &calc_limits[0];
/* Entry 2 is the iteration limit of one loop. The pointer cannot change the limit but shows its
   current value. */
static const int *const loop_limit = calc_limits + 2;

/* How the summary orders what the scripts printed. */
static int (*const order_outputs)(const void *, const void *) = cmp_double;

/* A script with many distinct names, so that the globals table grows. */
static char *many_names_script(int n)
{
    /* Forty bytes per line is ample: for 60 names the longest line, v59 = 59 * 59 - 177; with its
       newline, takes 21. The extra 64 are for the final print. */
    size_t cap = (size_t)n * 40 + 64, len = 0;
    char *buf = malloc(cap);
    int i;
    buf[0] = '\0';
    for (i = 0; i < n; i++)
        len += (size_t)snprintf(buf + len, cap - len, "v%d = %d * %d - %u;\n", i, i, i,
                                (unsigned)(i * 3));
    /* Each variable holds i * i - 3 * i, so for n = 60 the script prints 3304 (0 + 3304) and 810. */
    snprintf(buf + len, cap - len, "print v0 + v%d, v%d;\n", n - 1, n / 2);
    /* The buffer belongs to the caller, which frees it after the run. */
    return buf;
}

static struct stats run_one(int index, const char *src)
{
    struct node *prog;
    struct stats s;
    /* Index of the first number this script will add to calc_outputs; everything from there on is
       its own. */
    int first = calc_noutputs, errors;
    /* Remembered so that the report shows this script's steps and not the running total. */
    unsigned long steps_before = *step_counter;

    printf("== script %d ==\n", index);
    prog = parse_program(src);
    if (!prog) {
        printf("script %d: not run (syntax error)\n", index);
        /* Nothing ran, so the statistics are empty, the same values that main starts its total
           with. */
        s.count = 0;
        s.sum = s.lo = s.hi = 0.0;
        return s;
    }
    printf("tree of %d nodes\n", tree_size(prog));
    errors = run_program(prog);
    /* Only now can the tree go, because the evaluator's function table points into it during the
       run. The statistics below read calc_outputs, not the tree. */
    free_tree(prog);
    s = stats_of(calc_outputs + first, calc_noutputs - first);
    printf("script %d: %d runtime error%s, %lu steps\n", index, errors, errors == 1 ? "" : "s",
           *step_counter - steps_before);
    print_stats("  printed", s);
    return s;
}

int main(void)
{
    struct stats all;
    int nscripts = (int)(sizeof scripts / sizeof scripts[0]);
    int i;
    char *generated;

    all.count = 0;
    all.sum = all.lo = all.hi = 0.0;
    for (i = 0; i < nscripts; i++)
        all = stats_merge(all, run_one(i, scripts[i]));

    generated = many_names_script(60);
    /* Numbered nscripts, the next index after the fixed scripts, which count from 0. */
    all = stats_merge(all, run_one(nscripts, generated));
    free(generated);

    printf("== summary ==\n");
    print_stats("all printed", all);
    /* This loses the order of printing, so positions noted by run_one mean nothing afterwards. */
    qsort(calc_outputs, (size_t)calc_noutputs, sizeof calc_outputs[0], order_outputs);
    printf("smallest:");
    for (i = 0; i < 5 && i < calc_noutputs; i++)
        printf(" %.6g", calc_outputs[i]);
    printf("\nlargest:");
    /* The start is negative when fewer than five numbers were recorded, and the test inside skips
       those positions: with three, i runs from -2 to 2 and prints all three. The list is
       ascending, so the largest comes last. */
    for (i = calc_noutputs - 5; i < calc_noutputs; i++)
        if (i >= 0)
            printf(" %.6g", calc_outputs[i]);
    /* For an even count this is the upper of the two middle numbers: with 10 it is index 5, the
       sixth smallest. With none it prints 0. */
    printf("\nmedian: %.6g\n", calc_noutputs ? calc_outputs[calc_noutputs / 2] : 0.0);
    printf("steps %lu, deepest call %d (limit %d), loop limit %d, chain probes %lu\n",
           *step_counter, calc_max_depth, *depth_limit, *loop_limit, symtab_probes);
    printf("lexer errors %d, parser errors %d\n", lexer_errors, parser_errors);
    printf("bucket sizes:");
    for (i = 0; i < prime_count; i++)
        printf(" %u", prime_sizes[i]);
    printf("\ntokens:");
    /* Relies on the enum keeping the operators and punctuation from T_PLUS to T_SEMI together;
       these are 11 kinds. */
    for (i = T_PLUS; i <= T_SEMI; i++)
        printf(" %s", token_names[i]);
    printf("\nbuiltins:");
    /* Builtins that take any number of arguments show as -1, for example min/-1. */
    for (i = 0; i < builtin_count; i++)
        printf(" %s/%d", builtin_table[i].name, builtin_table[i].arity);
    printf("\n");
    return 0;
}
