/* eval.c: the tree-walking evaluator. Globals live in one table for the whole
   run, each call gets a table of its own for parameters and locals; user
   functions are kept by name, builtins come from the table in builtins.c. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "calc.h"

/* Runs a syntax tree by recursion: eval returns a value for each node, and statements such as
   print or while return V_NONE. A frame holds one call's locals, depth and return state; a return
   statement sets returning, and the evals using that frame then do nothing until call_user hands
   back ret. The halted flag stops the whole program in the same way. run_program must set up
   globals, nfuncs and halted before the first eval. Functions are registered when their definition
   is evaluated, so a definition must run before any call to it. */
unsigned long calc_steps = 0;
/* High-water mark of call depth; run_program does not reset it, so it spans all programs run. */
int calc_max_depth = 0;
/* Recursion depth, evaluation steps per program, iterations of one loop. */
int calc_limits[3] = { 64, 2000000, 100000 };

#define MAX_FUNCS 32

/* The name is copied but def points into the syntax tree, so the tree must stay alive until the
   run ends. */
static struct {
    char name[NAME_MAX_LEN];
    struct node *def;
} funcs[MAX_FUNCS];
static int nfuncs;

struct frame {
    struct symtab *locals;   /* NULL at the top level */
    int depth;
    int returning;
    /* Starts as V_NONE, which is what a call yields when its body ends without a return. */
    value ret;
};

static struct symtab *globals;
static int error_count;
static int halted;   /* a limit was hit: unwind without doing more */

static void report(int line, const char *what, const char *name)
{
    error_count++;
    printf("runtime error, line %d: %s '%s'\n", line, what, name);
}

static value nothing(void)
{
    value v;
    memset(&v, 0, sizeof v);
    v.kind = V_NONE;
    return v;
}

static value eval(struct node *n, struct frame *f);

static value lookup(struct node *n, struct frame *f)
{
    value v;
    /* Locals come first, so a parameter hides a global of the same name. */
    if (f->locals && symtab_get(f->locals, n->name, &v))
        return v;
    if (symtab_get(globals, n->name, &v))
        return v;
    report(n->line, "undefined variable", n->name);
    /* The V_NONE result passes through operators silently, so nosuch + 1 reports one error. */
    return nothing();
}

static void assign(const char *name, value v, struct frame *f)
{
    value old;
    /* Inside a call, a name already local stays local, an existing global is updated, and a new
       name becomes local. With a global total, total = total + k in a function changes the global,
       while steps = 0 with no global steps creates a local. */
    if (f->locals && (symtab_get(f->locals, name, &old) || !symtab_get(globals, name, &old)))
        symtab_set(f->locals, name, v);
    else
        symtab_set(globals, name, v);
}

static struct node *find_func(const char *name)
{
    int i;
    for (i = 0; i < nfuncs; i++)
        if (strcmp(funcs[i].name, name) == 0)
            return funcs[i].def;
    return NULL;
}

static value call_user(struct node *def, struct node *call, struct frame *f)
{
    struct frame inner;
    int i;
    if (call->nkids != def->nkids) {
        report(call->line, "wrong number of arguments to", call->name);
        return nothing();
    }
    /* Callers at depth 0 to 63 may call; at depth 64 the call is refused. Setting halted ends the
       whole program, not just this call. */
    if (f->depth + 1 > calc_limits[0]) {
        report(call->line, "recursion too deep in", call->name);
        halted = 1;
        return nothing();
    }
    inner.locals = symtab_new();
    inner.depth = f->depth + 1;
    inner.returning = 0;
    inner.ret = nothing();
    if (inner.depth > calc_max_depth)
        calc_max_depth = inner.depth;
    /* Arguments are evaluated in the caller's frame f, left to right, while the parameters are
       stored in the new table. Using inner for both would let a later argument see an earlier
       parameter. */
    for (i = 0; i < def->nkids; i++)
        symtab_set(inner.locals, def->kids[i]->name, eval(call->kids[i], f));
    eval(def->a, &inner);
    symtab_free(inner.locals);
    return inner.ret;
}

static value call(struct node *n, struct frame *f)
{
    struct node *def = find_func(n->name);
    value args[8];
    int i;
    /* Looked up before the builtins, so a script function replaces a builtin of the same name. */
    if (def)
        return call_user(def, n, f);
    for (i = 0; i < builtin_count; i++) {
        const struct builtin *b = &builtin_table[i];
        if (strcmp(b->name, n->name) != 0)
            continue;
        /* The limit of 8 protects args and also covers builtins of arity -1, which skip the first
           test. It has to come before the arguments are stored. */
        if ((b->arity >= 0 && b->arity != n->nkids) || n->nkids > 8) {
            report(n->line, "wrong number of arguments to", n->name);
            return nothing();
        }
        /* Reusing i is fine here because the function returns right after, without resuming the
           outer search. */
        for (i = 0; i < n->nkids; i++)
            args[i] = eval(n->kids[i], f);
        return b->fn(args, n->nkids);
    }
    report(n->line, "undefined function", n->name);
    return nothing();
}

static void print_items(struct node *n, struct frame *f)
{
    int i;
    for (i = 0; i < n->nkids; i++) {
        struct node *k = n->kids[i];
        if (i > 0)
            putchar(' ');
        if (k->kind == N_STR) {
            fputs(k->name, stdout);
        } else {
            value v = eval(k, f);
            print_value(v);
            /* Only the first 256 numeric results over all programs are recorded; later ones are
               still printed. */
            if (v.kind != V_NONE && calc_noutputs < 256)
                calc_outputs[calc_noutputs++] = as_real(v);
        }
    }
    putchar('\n');
}

static value eval(struct node *n, struct frame *f)
{
    value a, b;
    int i;
    unsigned long iterations;

    /* Also lets callers pass a null child, which counts as no step. */
    if (!n || halted || f->returning)
        return nothing();
    if (++calc_steps > (unsigned long)calc_limits[1]) {
        report(n->line, "step limit reached at", n->name);
        halted = 1;
        return nothing();
    }
    switch (n->kind) {
    case N_NUM:
        return n->num;
    case N_STR:
        return nothing();
    case N_VAR:
        return lookup(n, f);
    case N_NEG:
        a = eval(n->a, f);
        /* Negating through unsigned long makes the most negative integer wrap instead of
           overflowing. */
        if (a.kind == V_INT)
            return make_int((long)(0ul - (unsigned long)a.i));
        return a.kind == V_REAL ? make_real(-a.r) : a;
    case N_NOT:
        return make_int(!truthy(eval(n->a, f)));
    case N_BIN:
        /* C's own && and || skip the right operand when the left one decides, so its calls and
           errors do not happen. */
        if (n->op == T_AND)
            return make_int(truthy(eval(n->a, f)) && truthy(eval(n->b, f)));
        if (n->op == T_OR)
            return make_int(truthy(eval(n->a, f)) || truthy(eval(n->b, f)));
        a = eval(n->a, f);
        b = eval(n->b, f);
        if (a.kind == V_NONE || b.kind == V_NONE)
            return nothing();
        return binop_table[n->op](a, b);
    case N_CALL:
        return call(n, f);
    case N_ASSIGN:
        a = eval(n->b, f);
        assign(n->a->name, a, f);
        return a;
    case N_PRINT:
        print_items(n, f);
        return nothing();
    case N_IF:
        if (truthy(eval(n->a, f)))
            eval(n->b, f);
        else if (n->c)
            eval(n->c, f);
        return nothing();
    case N_WHILE:
        for (iterations = 0; !halted && !f->returning && truthy(eval(n->a, f)); iterations++) {
            /* Tested after the condition, so a loop may run its body exactly 100000 times; the
               error comes only if the condition then holds once more. */
            if (iterations >= (unsigned)calc_limits[2]) {
                report(n->line, "loop limit reached in", "while");
                halted = 1;
                break;
            }
            eval(n->b, f);
        }
        return nothing();
    case N_BLOCK:
        for (i = 0; i < n->nkids && !f->returning && !halted; i++)
            eval(n->kids[i], f);
        return nothing();
    case N_DEF:
        /* The first definition stays in force. */
        if (find_func(n->name)) {
            report(n->line, "function defined twice", n->name);
        } else if (nfuncs < MAX_FUNCS) {
            strcpy(funcs[nfuncs].name, n->name);
            funcs[nfuncs++].def = n;
        }
        return nothing();
    case N_RETURN:
        /* The value must be computed before returning is set, since eval does nothing in a
           returning frame. */
        f->ret = n->a ? eval(n->a, f) : nothing();
        f->returning = 1;
        return f->ret;
    case N_EXPR:
        return eval(n->a, f);
    }
    return nothing();
}

/* Runs one program with fresh globals and functions; prints the globals it
   leaves, in name order, and returns the number of runtime errors. */
int run_program(struct node *prog)
{
    struct frame top;
    char **names;
    unsigned n, i;
    /* error_count runs on across programs, so the result is a difference. */
    int errors_before = error_count;

    globals = symtab_new();
    nfuncs = 0;
    halted = 0;
    top.locals = NULL;
    top.depth = 0;
    top.returning = 0;
    top.ret = nothing();
    eval(prog, &top);

    names = symtab_names(globals, &n);
    /* Sorted so that the listing does not depend on the table's order. */
    qsort(names, n, sizeof *names, cmp_name);
    printf("globals (%u in %u buckets):", n, symtab_buckets(globals));
    for (i = 0; i < n; i++) {
        value v;
        symtab_get(globals, names[i], &v);
        printf(" %s=", names[i]);
        print_value(v);
    }
    putchar('\n');
    free(names);
    symtab_free(globals);
    globals = NULL;
    return error_count - errors_before;
}
