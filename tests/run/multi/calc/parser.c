/* parser.c: recursive-descent parser from tokens to a malloc'd syntax tree;
   keeps its own error count and reporter (the lexer has same-named private
   ones). A syntax error stops the parse: the partial tree is freed. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "calc.h"

/* Turns source text into a tree of nodes with one function per precedence level, from expr at the
   loosest down to primary, and with statement and block above them. They share the lexer state, a
   single lookahead token in cur and the flag failed. Once report sets that flag, accept refuses
   every token and the loops end, so the calls unwind. parse_program sets this state up before
   anything else runs, and its caller owns the returned tree until free_tree releases it. */
int parser_errors = 0;

/* Not reset between parses, so the count runs on over all calls of parse_program. */
static int error_count;
static struct lexer lx;
static struct token cur;
static int failed;

static void report(int line, const char *what, int c)
{
    error_count++;
    parser_errors = error_count;
    failed = 1;
    printf("parse error, line %d: %s, found %s\n", line, what, token_names[c]);
}

static void advance(void)
{
    cur = lexer_next(&lx);
}

static int accept(enum tok_kind k)
{
    /* Refusing everything after a failure is what ends the do-while lists below, which test only
       for a comma. */
    if (failed || cur.kind != k)
        return 0;
    advance();
    return 1;
}

static void expect(enum tok_kind k, const char *what)
{
    /* The second test keeps an earlier error from being followed by a cascade of further messages. */
    if (!accept(k) && !failed)
        report(cur.line, what, cur.kind);
}

static struct node *new_node(enum node_kind kind)
{
    /* Zeroed memory matters: free_tree and tree_size follow a, b, c and kids of every node,
       whichever of them its kind uses. */
    struct node *n = calloc(1, sizeof *n);
    if (!n) {
        printf("out of memory\n");
        exit(2);
    }
    n->kind = kind;
    /* The line is that of the lookahead token, so it depends on whether the node is made before or
       after advance. */
    n->line = cur.line;
    return n;
}

static void add_kid(struct node *n, struct node *kid)
{
    n->kids = realloc(n->kids, (size_t)(n->nkids + 1) * sizeof *n->kids);
    n->kids[n->nkids++] = kid;
}

static struct node *binary(enum tok_kind op, struct node *a, struct node *b)
{
    struct node *n = new_node(N_BIN);
    n->op = op;
    n->a = a;
    n->b = b;
    return n;
}

static struct node *expr(void);

static struct node *primary(void)
{
    struct node *n;
    /* A null result is allowed to end up in a parent node, because free_tree and tree_size accept
       null. */
    if (failed)
        return NULL;
    switch (cur.kind) {
    case T_NUM:
        n = new_node(N_NUM);
        n->num = cur.is_int ? make_int(cur.ival) : make_real(cur.num);
        advance();
        return n;
    case T_STR:
        n = new_node(N_STR);
        strcpy(n->name, cur.text);
        advance();
        return n;
    case T_IDENT:
        n = new_node(N_VAR);
        strcpy(n->name, cur.text);
        advance();
        /* A name counts as a variable until a parenthesis follows; f(1, 2) then becomes an N_CALL
           with two kids, and f() one with none. */
        if (accept(T_LPAREN)) {
            n->kind = N_CALL;
            if (!accept(T_RPAREN)) {
                do
                    add_kid(n, expr());
                while (accept(T_COMMA));
                expect(T_RPAREN, "expected ')' after arguments");
            }
        }
        return n;
    case T_LPAREN:
        advance();
        /* Parentheses leave no node behind, so (x) yields the same N_VAR as x and can be assigned
           to. */
        n = expr();
        expect(T_RPAREN, "expected ')'");
        return n;
    default:
        report(cur.line, "expected an expression", cur.kind);
        return NULL;
    }
}

static struct node *unary(void)
{
    struct node *n;
    if (accept(T_MINUS)) {
        n = new_node(N_NEG);
        /* Recursing here allows stacked operators, and the operand stops before any binary one: -a
           * b is (-a) * b. */
        n->a = unary();
        return n;
    }
    if (accept(T_NOT)) {
        n = new_node(N_NOT);
        n->a = unary();
        return n;
    }
    return primary();
}

static struct node *term(void)
{
    struct node *n = unary();
    while (!failed && (cur.kind == T_STAR || cur.kind == T_SLASH || cur.kind == T_PERCENT)) {
        /* The operator is saved first because advance overwrites cur. */
        enum tok_kind op = cur.kind;
        advance();
        n = binary(op, n, unary());
    }
    return n;
}

static struct node *sum(void)
{
    struct node *n = term();
    while (!failed && (cur.kind == T_PLUS || cur.kind == T_MINUS)) {
        enum tok_kind op = cur.kind;
        advance();
        /* Making the tree so far the left operand groups to the left: 8 - 3 - 2 becomes (8 - 3) -
           2. */
        n = binary(op, n, term());
    }
    return n;
}

static struct node *comparison(void)
{
    struct node *n = sum();
    /* An if rather than a loop, so a < b < c stops at the second operator and the statement then
       fails for want of a semicolon. The range test relies on the enum keeping the comparison
       kinds together from T_EQ to T_GE. */
    if (!failed && cur.kind >= T_EQ && cur.kind <= T_GE) {
        enum tok_kind op = cur.kind;
        advance();
        n = binary(op, n, sum());
    }
    return n;
}

static struct node *conjunction(void)
{
    struct node *n = comparison();
    while (accept(T_AND))
        n = binary(T_AND, n, comparison());
    return n;
}

static struct node *expr(void)
{
    struct node *n = conjunction();
    while (accept(T_OR))
        n = binary(T_OR, n, conjunction());
    return n;
}

static struct node *statement(void);

static struct node *block(void)
{
    struct node *n = new_node(N_BLOCK);
    expect(T_LBRACE, "expected '{'");
    /* Stopping at T_EOF lets an unclosed block reach the expect below, which reports the missing
       brace. */
    while (!failed && cur.kind != T_RBRACE && cur.kind != T_EOF)
        add_kid(n, statement());
    expect(T_RBRACE, "expected '}'");
    return n;
}

static struct node *statement(void)
{
    struct node *n;
    if (failed)
        return NULL;
    switch (cur.kind) {
    case T_KW_PRINT:
        advance();
        n = new_node(N_PRINT);
        do
            add_kid(n, expr());
        while (accept(T_COMMA));
        expect(T_SEMI, "expected ';' after print");
        return n;
    case T_KW_IF:
        advance();
        n = new_node(N_IF);
        expect(T_LPAREN, "expected '(' after if");
        n->a = expr();
        expect(T_RPAREN, "expected ')' after condition");
        n->b = statement();
        /* The innermost open if gets here first, so an else belongs to the nearest one. */
        if (accept(T_KW_ELSE))
            n->c = statement();
        return n;
    case T_KW_WHILE:
        advance();
        n = new_node(N_WHILE);
        expect(T_LPAREN, "expected '(' after while");
        n->a = expr();
        expect(T_RPAREN, "expected ')' after condition");
        n->b = statement();
        return n;
    case T_LBRACE:
        return block();
    case T_KW_DEF:
        advance();
        n = new_node(N_DEF);
        if (cur.kind != T_IDENT) {
            report(cur.line, "expected a function name", cur.kind);
            return n;
        }
        /* The text must be copied before advance replaces the token; the parameter loop does
           likewise before its expect. */
        strcpy(n->name, cur.text);
        advance();
        expect(T_LPAREN, "expected '(' after function name");
        if (!accept(T_RPAREN)) {
            do {
                struct node *p = new_node(N_VAR);
                if (cur.kind == T_IDENT)
                    strcpy(p->name, cur.text);
                expect(T_IDENT, "expected a parameter name");
                add_kid(n, p);
            } while (accept(T_COMMA));
            expect(T_RPAREN, "expected ')' after parameters");
        }
        n->a = block();
        return n;
    case T_KW_RETURN:
        advance();
        n = new_node(N_RETURN);
        /* A bare return leaves a null, which tells it apart from one with a value. */
        if (cur.kind != T_SEMI)
            n->a = expr();
        expect(T_SEMI, "expected ';' after return");
        return n;
    default:
        n = expr();
        /* The target is parsed as an expression and checked afterwards, so 1 + x = 2 is refused as
           an N_BIN. Since expr does not take T_ASSIGN, a = b = 1 fails at the second sign. */
        if (!failed && cur.kind == T_ASSIGN) {
            struct node *as = new_node(N_ASSIGN);
            if (n->kind != N_VAR)
                report(cur.line, "cannot assign to this", cur.kind);
            advance();
            as->a = n;
            as->b = expr();
            n = as;
        } else {
            struct node *ex = new_node(N_EXPR);
            ex->a = n;
            n = ex;
        }
        expect(T_SEMI, "expected ';'");
        return n;
    }
}

struct node *parse_program(const char *src)
{
    struct node *prog;
    lexer_init(&lx, src);
    failed = 0;
    /* Loads the first token, which new_node needs for its line; empty source gives a block without
       kids, not null. */
    advance();
    prog = new_node(N_BLOCK);
    while (!failed && cur.kind != T_EOF)
        add_kid(prog, statement());
    if (failed) {
        free_tree(prog);
        return NULL;
    }
    return prog;
}

void free_tree(struct node *n)
{
    int i;
    if (!n)
        return;
    free_tree(n->a);
    free_tree(n->b);
    free_tree(n->c);
    for (i = 0; i < n->nkids; i++)
        free_tree(n->kids[i]);
    free(n->kids);
    free(n);
}

int tree_size(const struct node *n)
{
    int i, size;
    if (!n)
        return 0;
    /* For x = 1; the program block, the assignment, the variable and the number make 4. */
    size = 1 + tree_size(n->a) + tree_size(n->b) + tree_size(n->c);
    for (i = 0; i < n->nkids; i++)
        size += tree_size(n->kids[i]);
    return size;
}
