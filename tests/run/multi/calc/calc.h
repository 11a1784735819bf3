/* calc.h: what the units of the calc interpreter share: tokens, values, the
   syntax tree, the variable table, the builtin and operator tables, and the
   globals that one unit defines and the others read or update. */
#ifndef CALC_H
#define CALC_H

#include <stddef.h>

enum tok_kind {
    T_EOF, T_NUM, T_IDENT, T_STR,
    T_PLUS, T_MINUS, T_STAR, T_SLASH, T_PERCENT,
    T_LPAREN, T_RPAREN, T_LBRACE, T_RBRACE, T_COMMA, T_SEMI,
    T_ASSIGN, T_EQ, T_NE, T_LT, T_LE, T_GT, T_GE, T_AND, T_OR, T_NOT,
    T_KW_IF, T_KW_ELSE, T_KW_WHILE, T_KW_PRINT, T_KW_DEF, T_KW_RETURN,
    T_COUNT
};

#define NAME_MAX_LEN 32

struct token {
    enum tok_kind kind;
    int is_int;          /* a number without '.' or exponent */
    long ival;
    double num;
    char text[NAME_MAX_LEN];
    int line;
};

struct lexer {
    const char *src;
    size_t pos;
    int line;
};

enum val_kind { V_NONE, V_INT, V_REAL };

typedef struct value {
    enum val_kind kind;
    long i;
    double r;
} value;

enum node_kind {
    N_NUM, N_STR, N_VAR, N_BIN, N_NEG, N_NOT, N_CALL, N_ASSIGN,
    N_PRINT, N_IF, N_WHILE, N_BLOCK, N_DEF, N_RETURN, N_EXPR
};

struct node {
    enum node_kind kind;
    enum tok_kind op;
    int line;
    value num;
    char name[NAME_MAX_LEN];
    struct node *a, *b, *c;
    struct node **kids;   /* block statements, call arguments, parameters */
    int nkids;
};

/* Running statistics over the printed numbers, passed around by value. */
struct stats {
    unsigned count;
    double sum;
    double lo, hi;
};

/* lexer.c */
extern const char *const token_names[];
extern int lexer_errors;
void lexer_init(struct lexer *lx, const char *src);
struct token lexer_next(struct lexer *lx);

/* parser.c */
extern int parser_errors;
struct node *parse_program(const char *src);
void free_tree(struct node *n);
int tree_size(const struct node *n);

/* symtab.c: chained hash table of named values */
struct symtab;
extern const unsigned prime_sizes[];
extern const int prime_count;
extern unsigned long symtab_probes;
struct symtab *symtab_new(void);
void symtab_free(struct symtab *t);
int symtab_get(const struct symtab *t, const char *name, value *out);
void symtab_set(struct symtab *t, const char *name, value v);
unsigned symtab_count(const struct symtab *t);
unsigned symtab_buckets(const struct symtab *t);
char **symtab_names(const struct symtab *t, unsigned *n);
unsigned hash_name(const char *s);

/* builtins.c: builtin functions and the arithmetic of binary operators */
typedef value (*builtin_fn)(const value *args, int nargs);
struct builtin {
    const char *name;
    int arity;          /* -1: any number of arguments */
    builtin_fn fn;
};
extern const struct builtin builtin_table[];
extern const int builtin_count;
typedef value (*binop_fn)(value a, value b);
extern binop_fn binop_table[T_COUNT];
value make_int(long i);
value make_real(double r);
double as_real(value v);
int truthy(value v);

/* eval.c */
extern unsigned long calc_steps;
extern int calc_max_depth;
extern int calc_limits[];
int run_program(struct node *prog);

/* util.c */
extern double calc_outputs[];
extern int calc_noutputs;
extern unsigned long *step_counter;
int cmp_double(const void *a, const void *b);
int cmp_name(const void *a, const void *b);
struct stats stats_of(const double *xs, int n);
struct stats stats_merge(struct stats a, struct stats b);
void print_value(value v);
void print_stats(const char *label, struct stats s);

#endif
