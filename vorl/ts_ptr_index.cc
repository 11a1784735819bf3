/* ts_ptr_index.cc: pointer keys spelled as "%p" texts in a character trie
 * whose branch tables expect digits. */
#include "vorl/ts_ptr_index.h"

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

const char *ts_ptr_index::key_text(const void *key)
{
    snprintf(buffer, key_buffer_size, "%p", key);
    return buffer;
}

si_entry *ts_ptr_index::enter(const void *key, void *data)
{
    return the_string_index->enter(key_text(key), data);
}

si_entry *ts_ptr_index::lookup_entry(const void *key)
{
    return the_string_index->lookup_entry(key_text(key));
}

boolean ts_ptr_index::exists(const void *key)
{
    return the_string_index->exists(key_text(key));
}

void *ts_ptr_index::lookup(const void *key)
{
    return the_string_index->lookup(key_text(key));
}

void ts_ptr_index::remove_entry(si_entry *e)
{
    the_string_index->remove_entry(e);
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
