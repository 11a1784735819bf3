/* ts_ptr_index.cc: pointer keys spelled as "%p" texts in a character trie
 * whose branch tables expect digits. */
#include "vorl/ts_ptr_index.h"

#include <cstdint>
#include <cstring>

static const int key_buffer_size = 100;

ts_ptr_index::ts_ptr_index()
    : the_string_index(new tree_string_index('0', '9', 4)),
      buffer(new char[key_buffer_size])
{
}

ts_ptr_index::~ts_ptr_index()
{
    delete the_string_index;
    delete[] buffer;
}

/* The text "%p" gives (and the dumps show): "(nil)" for null, otherwise
 * "0x" and the lowercase hex digits without leading zeros. Spelled by hand
 * because every symbol and type ID lookup formats a key, once for each
 * enclosing table, and a printf call costs far more than the digits. */
const char *ts_ptr_index::key_text(const void *key)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(key);
    if (v == 0) {
        memcpy(buffer, "(nil)", 6);
        return buffer;
    }
    char digits[2 * sizeof(uintptr_t)];
    int n = 0;
    for (; v != 0; v >>= 4)
        digits[n++] = "0123456789abcdef"[v & 0xF];
    char *out = buffer;
    *out++ = '0';
    *out++ = 'x';
    while (n > 0)
        *out++ = digits[--n];
    *out = 0;
    return buffer;
}

si_entry *ts_ptr_index::enter(const void *key, void *data)
{
    if (by_key.count(key) != 0)
        return nullptr;
    si_entry *e = the_string_index->enter(key_text(key), data);
    if (e != nullptr) {
        by_key[key] = e;
        key_of[e] = key;
    }
    return e;
}

si_entry *ts_ptr_index::lookup_entry(const void *key)
{
    auto found = by_key.find(key);
    return found == by_key.end() ? nullptr : found->second;
}

boolean ts_ptr_index::exists(const void *key)
{
    return lookup_entry(key) != nullptr;
}

void *ts_ptr_index::lookup(const void *key)
{
    si_entry *e = lookup_entry(key);
    return e == nullptr ? nullptr : e->data_value();
}

/* The inner index checks the entry (and ends the program on a stranger)
 * before the maps forget it. */
void ts_ptr_index::remove_entry(si_entry *e)
{
    auto found = key_of.find(e);
    const void *key = found != key_of.end() ? found->second : nullptr;
    boolean known = found != key_of.end();
    the_string_index->remove_entry(e);
    if (known) {
        by_key.erase(key);
        key_of.erase(found);
    }
}

/* The inner index is always the tree_string_index made above. */
void ts_ptr_index::development_dump(FILE *fp, string_index_dump_f node_func)
{
    static_cast<tree_string_index *>(the_string_index)->development_dump(fp, node_func);
}

void ts_ptr_index::development_internals_dump(FILE *fp)
{
    static_cast<tree_string_index *>(the_string_index)->development_internals_dump(fp);
}

void ts_ptr_index::development_stats_dump(FILE *fp)
{
    static_cast<tree_string_index *>(the_string_index)->development_stats_dump(fp);
}
