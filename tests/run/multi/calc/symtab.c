/* symtab.c: the variable tables of the interpreter, chained hash tables
   that grow through a fixed list of prime bucket counts. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "calc.h"

const unsigned prime_sizes[] = { 5, 11, 23, 47, 97, 199, 409, 823 };
const int prime_count = (int)(sizeof prime_sizes / sizeof prime_sizes[0]);

/* Chain links followed by every lookup, over all tables. */
unsigned long symtab_probes = 0;

struct entry {
    char name[NAME_MAX_LEN];
    value v;
    struct entry *next;
};

struct symtab {
    int size_index;
    unsigned nbuckets;
    unsigned count;
    struct entry **buckets;
};

/* FNV-1a over the name's bytes, in 32-bit unsigned arithmetic. */
unsigned hash_name(const char *s)
{
    unsigned h = 2166136261u;
    while (*s) {
        h ^= (unsigned char)*s++;
        h *= 16777619u;
    }
    return h;
}

struct symtab *symtab_new(void)
{
    struct symtab *t = malloc(sizeof *t);
    t->size_index = 0;
    t->nbuckets = prime_sizes[0];
    t->count = 0;
    t->buckets = calloc(t->nbuckets, sizeof *t->buckets);
    return t;
}

void symtab_free(struct symtab *t)
{
    unsigned i;
    for (i = 0; i < t->nbuckets; i++) {
        struct entry *e = t->buckets[i];
        while (e) {
            struct entry *next = e->next;
            free(e);
            e = next;
        }
    }
    free(t->buckets);
    free(t);
}

static struct entry *find(const struct symtab *t, const char *name)
{
    struct entry *e = t->buckets[hash_name(name) % t->nbuckets];
    for (; e; e = e->next) {
        symtab_probes++;
        if (strcmp(e->name, name) == 0)
            return e;
    }
    return NULL;
}

int symtab_get(const struct symtab *t, const char *name, value *out)
{
    struct entry *e = find(t, name);
    if (!e)
        return 0;
    *out = e->v;
    return 1;
}

static void grow(struct symtab *t)
{
    unsigned old_n = t->nbuckets, i;
    struct entry **old = t->buckets;
    if (t->size_index + 1 >= prime_count)
        return;
    t->size_index++;
    t->nbuckets = prime_sizes[t->size_index];
    t->buckets = calloc(t->nbuckets, sizeof *t->buckets);
    for (i = 0; i < old_n; i++) {
        struct entry *e = old[i];
        while (e) {
            struct entry *next = e->next;
            unsigned b = hash_name(e->name) % t->nbuckets;
            e->next = t->buckets[b];
            t->buckets[b] = e;
            e = next;
        }
    }
    free(old);
}

void symtab_set(struct symtab *t, const char *name, value v)
{
    struct entry *e = find(t, name);
    unsigned b;
    if (e) {
        e->v = v;
        return;
    }
    /* Keep chains short: grow once the load passes two per bucket. */
    if (t->count >= 2 * t->nbuckets)
        grow(t);
    e = malloc(sizeof *e);
    strncpy(e->name, name, NAME_MAX_LEN - 1);
    e->name[NAME_MAX_LEN - 1] = '\0';
    e->v = v;
    b = hash_name(name) % t->nbuckets;
    e->next = t->buckets[b];
    t->buckets[b] = e;
    t->count++;
}

unsigned symtab_count(const struct symtab *t)
{
    return t->count;
}

unsigned symtab_buckets(const struct symtab *t)
{
    return t->nbuckets;
}

/* The names in bucket order, as a malloc'd array of pointers into the table. */
char **symtab_names(const struct symtab *t, unsigned *n)
{
    char **names = malloc((t->count + 1) * sizeof *names);
    unsigned i, k = 0;
    for (i = 0; i < t->nbuckets; i++) {
        struct entry *e;
        for (e = t->buckets[i]; e; e = e->next)
            names[k++] = e->name;
    }
    *n = k;
    return names;
}
