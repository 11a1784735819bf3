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

string_table::string_table()
{
    for (string_e *&head : table)
        head = nullptr;
}

string_table::~string_table()
{
    for (string_e *&head : table) {
        delete head;
        head = nullptr;
    }
}

string_e *string_table::enter(const char *s, boolean fixed)
{
    unsigned h = RawHash(s);
    string_e *&bucket = table[h & 0x1FF];
    for (string_e *e = bucket; e != nullptr; e = e->next)
        if (e->signature == h && strcmp(e->sp, s) == 0)
            return e;
    char *text;
    if (fixed) {
        text = const_cast<char *>(s);
    } else {
        text = new char[strlen(s) + 1];
        strcpy(text, s);
    }
    bucket = new string_e(bucket, h, text);
    return bucket;
}
