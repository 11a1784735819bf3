/* stringtable.cc: the interned-string table and its hash. */
#include "vorl/stringtable.h"

#include <cstring>

string_table *lexicon = nullptr;

unsigned RawHash(const char *s)
{
    unsigned sum = 0;
    unsigned position = 1;
    for (const unsigned char *p = (const unsigned char *)s; *p != 0; p++, position++)
        sum += position * (unsigned)*p;
    return sum;
}

/* Frees the chain after this entry first. Done iteratively: a chain can be
 * long, and recursing once per entry could exhaust the stack. */
string_e::~string_e()
{
    string_e *rest = next;
    next = nullptr;
    while (rest != nullptr) {
        string_e *following = rest->next;
        rest->next = nullptr;
        delete rest;
        rest = following;
    }
    delete[] sp;
}

/* The chain hash: 64-bit FNV-1a over the bytes, folded so that the low
 * bits (which pick the chain) depend on every byte. RawHash is computed in
 * the same pass for the entry's signature. */
static unsigned long long chain_hash(const char *s, unsigned *raw)
{
    unsigned long long h = 0xcbf29ce484222325ull;
    unsigned sum = 0;
    unsigned position = 1;
    for (const unsigned char *p = (const unsigned char *)s; *p != 0; p++, position++) {
        h = (h ^ *p) * 0x100000001b3ull;
        sum += position * (unsigned)*p;
    }
    *raw = sum;
    return h ^ (h >> 29) ^ (h >> 47);
}

static const unsigned long initial_chains = 512;

string_table::string_table()
    : table(new string_e *[initial_chains]()), chains(initial_chains), entries(0)
{
}

string_table::~string_table()
{
    for (unsigned long i = 0; i < chains; i++) {
        delete table[i];
        table[i] = nullptr;
    }
    delete[] table;
}

/* Doubles the chains once there are as many entries, moving every entry to
 * its chain in the larger table; order within a chain is not significant. */
void string_table::grow()
{
    unsigned long new_chains = chains * 2;
    string_e **new_table = new string_e *[new_chains]();
    for (unsigned long i = 0; i < chains; i++) {
        string_e *e = table[i];
        while (e != nullptr) {
            string_e *following = e->next;
            unsigned raw;
            string_e *&head = new_table[chain_hash(e->sp, &raw) & (new_chains - 1)];
            e->next = head;
            head = e;
            e = following;
        }
    }
    delete[] table;
    table = new_table;
    chains = new_chains;
}

string_e *string_table::enter(const char *s, boolean fixed)
{
    unsigned h;
    unsigned long long mixed = chain_hash(s, &h);
    string_e **bucket = &table[mixed & (chains - 1)];
    for (string_e *e = *bucket; e != nullptr; e = e->next)
        if (e->signature == h && strcmp(e->sp, s) == 0)
            return e;
    char *text;
    if (fixed) {
        text = const_cast<char *>(s);
    } else {
        size_t size = strlen(s) + 1;
        text = new char[size];
        memcpy(text, s, size);
    }
    if (entries >= chains) {
        grow();
        bucket = &table[mixed & (chains - 1)];
    }
    *bucket = new string_e(*bucket, h, text);
    entries++;
    return *bucket;
}
