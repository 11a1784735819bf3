/* lexer.c: turns script text into tokens, one at a time; keeps its own error
   count and reporter (the parser has same-named private ones). */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "calc.h"

/* Cuts source text into tokens on demand: after lexer_init, each lexer_next call skips blanks and
   comments, notes the line and returns one token by value, with its text copied out of the source.
   The source must end in a zero byte; the position never moves past it, so further calls keep
   returning T_EOF. Unknown characters are reported and skipped, not returned. The names below are
   matched to enum tok_kind by position, so both lists must change together. */
const char *const token_names[T_COUNT] = {
    "end of input", "number", "identifier", "string",
    "'+'", "'-'", "'*'", "'/'", "'%'",
    "'('", "')'", "'{'", "'}'", "','", "';'",
    "'='", "'=='", "'!='", "'<'", "'<='", "'>'", "'>='", "'&&'", "'||'", "'!'",
    "'if'", "'else'", "'while'", "'print'", "'def'", "'return'"
};

/* Words are first read as identifiers and then looked up here, so iffy stays an identifier. */
static const struct { const char *word; enum tok_kind kind; } keywords[] = {
    { "if", T_KW_IF }, { "else", T_KW_ELSE }, { "while", T_KW_WHILE },
    { "print", T_KW_PRINT }, { "def", T_KW_DEF }, { "return", T_KW_RETURN },
};

int lexer_errors = 0;

/* Errors seen by this unit alone; lexer_errors is what others see. */
static int error_count;

static void report(int line, const char *what, int c)
{
    error_count++;
    /* Copies the running total, which lexer_init does not reset, so it covers every source lexed. */
    lexer_errors = error_count;
    printf("lex error, line %d: %s '%c' (%d)\n", line, what, c, c);
}

void lexer_init(struct lexer *lx, const char *src)
{
    lx->src = src;
    lx->pos = 0;
    lx->line = 1;
}

static int peek(const struct lexer *lx, size_t ahead)
{
    /* The cast keeps bytes above 127 from turning negative, which isdigit and isalpha do not
       accept. Callers look further ahead only once the nearer characters are known not to be the
       end. */
    return (unsigned char)lx->src[lx->pos + ahead];
}

static void skip_space(struct lexer *lx)
{
    for (;;) {
        int c = peek(lx, 0);
        if (c == '\n') {
            lx->line++;
            lx->pos++;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            lx->pos++;
        } else if (c == '#') {
            /* Stops in front of the newline, so the next round of the outer loop counts the line. */
            while (peek(lx, 0) != '\n' && peek(lx, 0) != 0)
                lx->pos++;
        } else {
            return;
        }
    }
}

/* A number: digits, an optional fraction, an optional exponent. Integers are
   accumulated exactly so that large ones keep every digit. */
static struct token lex_number(struct lexer *lx, struct token t)
{
    size_t start = lx->pos;
    unsigned long acc = 0;
    int frac = 0;
    char buf[64];
    size_t len;

    while (isdigit(peek(lx, 0))) {
        /* Unsigned, so a literal too large wraps instead of being undefined. A double could not
           hold 9007199254740993 exactly; this can. */
        acc = acc * 10u + (unsigned long)(peek(lx, 0) - '0');
        lx->pos++;
    }
    /* The point belongs to the number only if a digit follows, so 7. gives the number 7 and leaves
       the point for the next call. */
    if (peek(lx, 0) == '.' && isdigit(peek(lx, 1))) {
        frac = 1;
        lx->pos++;
        while (isdigit(peek(lx, 0)))
            lx->pos++;
    }
    /* Without a digit after e or its sign, the e is left to start an identifier. */
    if ((peek(lx, 0) == 'e' || peek(lx, 0) == 'E') &&
        (isdigit(peek(lx, 1)) || ((peek(lx, 1) == '-' || peek(lx, 1) == '+') && isdigit(peek(lx, 2))))) {
        frac = 1;
        /* Skips the e and the sign or first digit, known to be there from the test above: for
           1e308 it passes e3 and the loop takes 08. */
        lx->pos += 2;
        while (isdigit(peek(lx, 0)))
            lx->pos++;
    }
    len = lx->pos - start;
    if (len >= sizeof buf)
        len = sizeof buf - 1;
    memcpy(buf, lx->src + start, len);
    buf[len] = '\0';
    t.kind = T_NUM;
    t.is_int = !frac;
    t.ival = (long)acc;
    t.num = frac ? strtod(buf, NULL) : (double)acc;
    return t;
}

struct token lexer_next(struct lexer *lx)
{
    struct token t;
    int c;
    size_t i;

    /* Fields that a kind does not use stay zero, so an operator token has empty text. */
    memset(&t, 0, sizeof t);
again:
    skip_space(lx);
    /* Set again after each skipped character, since skip_space may have crossed a newline. */
    t.line = lx->line;
    c = peek(lx, 0);
    if (c == 0) {
        t.kind = T_EOF;
        return t;
    }
    if (isdigit(c))
        return lex_number(lx, t);
    if (isalpha(c) || c == '_') {
        size_t n = 0;
        while (isalnum(peek(lx, 0)) || peek(lx, 0) == '_') {
            /* Keeps the first 31 characters and a terminator but still consumes the whole word, so
               longer names that agree in those 31 are the same name. */
            if (n + 1 < sizeof t.text)
                t.text[n++] = (char)peek(lx, 0);
            lx->pos++;
        }
        t.text[n] = '\0';
        t.kind = T_IDENT;
        for (i = 0; i < sizeof keywords / sizeof keywords[0]; i++)
            if (strcmp(keywords[i].word, t.text) == 0)
                t.kind = keywords[i].kind;
        return t;
    }
    if (c == '"') {
        size_t n = 0;
        lx->pos++;
        while (peek(lx, 0) != '"' && peek(lx, 0) != 0) {
            if (n + 1 < sizeof t.text)
                t.text[n++] = (char)peek(lx, 0);
            lx->pos++;
        }
        /* At the end of the source the error is counted, yet the text read so far is still
           returned as a string token. */
        if (peek(lx, 0) == '"')
            lx->pos++;
        else
            report(t.line, "unterminated string at", '"');
        t.text[n] = '\0';
        t.kind = T_STR;
        return t;
    }
    /* From here peek(lx, 0) is the character after c, which the two-character operators test: on
       == the first = is passed and the second selects T_EQ. */
    lx->pos++;
    switch (c) {
    case '+': t.kind = T_PLUS; break;
    case '-': t.kind = T_MINUS; break;
    case '*': t.kind = T_STAR; break;
    case '/': t.kind = T_SLASH; break;
    case '%': t.kind = T_PERCENT; break;
    case '(': t.kind = T_LPAREN; break;
    case ')': t.kind = T_RPAREN; break;
    case '{': t.kind = T_LBRACE; break;
    case '}': t.kind = T_RBRACE; break;
    case ',': t.kind = T_COMMA; break;
    case ';': t.kind = T_SEMI; break;
    case '=':
        if (peek(lx, 0) == '=') { lx->pos++; t.kind = T_EQ; } else t.kind = T_ASSIGN;
        break;
    case '!':
        if (peek(lx, 0) == '=') { lx->pos++; t.kind = T_NE; } else t.kind = T_NOT;
        break;
    case '<':
        if (peek(lx, 0) == '=') { lx->pos++; t.kind = T_LE; } else t.kind = T_LT;
        break;
    case '>':
        if (peek(lx, 0) == '=') { lx->pos++; t.kind = T_GE; } else t.kind = T_GT;
        break;
    case '&':
        if (peek(lx, 0) == '&') { lx->pos++; t.kind = T_AND; break; }
        report(t.line, "lone", c);
        goto again;
    case '|':
        if (peek(lx, 0) == '|') { lx->pos++; t.kind = T_OR; break; }
        report(t.line, "lone", c);
        goto again;
    default:
        report(t.line, "unexpected character", c);
        /* No token is produced for a bad character, so 1 @ + 2 reaches the parser as 1 + 2. */
        goto again;
    }
    return t;
}
