/* ts_ptr_index.cc: pointer keys in an open-addressing table, spelled as
 * "%p" texts in a character trie (branch tables expecting digits) only for
 * the development dumps. */
#include "vorl/ts_ptr_index.h"

#include <cstring>

#include "vorl/misc.h"

static const int key_buffer_size = 100;
static const size_t first_capacity = 16;

ts_ptr_index::ts_ptr_index()
    : slots(nullptr), capacity(0), count(0), the_string_index(nullptr),
      buffer(new char[key_buffer_size])
{
}

ts_ptr_index::~ts_ptr_index()
{
    for (size_t i = 0; i < capacity; i++)
        if (slots[i].entry != nullptr)
            destroy_entry(slots[i].entry);
    delete[] slots;
    delete the_string_index;
    delete[] buffer;
}

/* Keys are addresses or small IDs: multiply to spread the low bits over the
 * top ones, which pick the slot. */
size_t ts_ptr_index::home(const void *key, size_t capacity)
{
    uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> 32) & (capacity - 1);
}

/* The slot holding key, or the empty slot where it would go; the table is
 * never full. */
size_t ts_ptr_index::find_slot(const void *key) const
{
    size_t mask = capacity - 1;
    size_t i = home(key, capacity);
    while (slots[i].entry != nullptr && slots[i].key != key)
        i = (i + 1) & mask;
    return i;
}

void ts_ptr_index::grow()
{
    slot *old = slots;
    size_t old_capacity = capacity;
    capacity = capacity == 0 ? first_capacity : capacity * 2;
    slots = new slot[capacity];
    for (size_t i = 0; i < capacity; i++)
        slots[i] = slot{nullptr, nullptr};
    for (size_t i = 0; i < old_capacity; i++)
        if (old[i].entry != nullptr)
            slots[find_slot(old[i].key)] = old[i];
    delete[] old;
}

/* The text "%p" gives (and the dumps show): "(nil)" for null, otherwise
 * "0x" and the lowercase hex digits without leading zeros. Spelled by hand:
 * a printf call costs far more than the digits. */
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
    if (capacity != 0 && slots[find_slot(key)].entry != nullptr)
        return nullptr;
    /* At most half full, so that a probe ends soon. */
    if (2 * (count + 1) > capacity)
        grow();
    si_entry *e = create_entry(data);
    set_back_pointer(e, const_cast<void *>(key));
    slots[find_slot(key)] = slot{key, e};
    count++;
    pending.push_back(change{key, data, true});
    return e;
}

si_entry *ts_ptr_index::lookup_entry(const void *key)
{
    if (capacity == 0)
        return nullptr;
    return slots[find_slot(key)].entry;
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

/* The slot is emptied by moving back each later entry of its run that may
 * sit there, so that every probe still meets its key before an empty slot. */
void ts_ptr_index::remove_entry(si_entry *the_entry)
{
    vorl_assert(the_entry != NULL);
    const void *key = get_back_pointer(the_entry);
    size_t hole = capacity == 0 ? 0 : find_slot(key);
    vorl_assert(capacity != 0 && slots[hole].entry == the_entry);
    pending.push_back(change{key, nullptr, false});
    destroy_entry(the_entry);
    count--;
    size_t mask = capacity - 1;
    size_t i = hole;
    for (;;) {
        i = (i + 1) & mask;
        if (slots[i].entry == nullptr)
            break;
        size_t h = home(slots[i].key, capacity);
        /* Entry i may move to the hole unless its home lies cyclically in
         * (hole, i]. */
        bool stays = hole <= i ? (hole < h && h <= i) : (hole < h || h <= i);
        if (!stays) {
            slots[hole] = slots[i];
            hole = i;
        }
    }
    slots[hole] = slot{nullptr, nullptr};
}

/* The trie, told every change since it was last asked for. */
tree_string_index *ts_ptr_index::trie()
{
    if (the_string_index == nullptr)
        the_string_index = new tree_string_index('0', '9', 4);
    for (const change &c : pending) {
        const char *text = key_text(c.key);
        if (c.entered)
            the_string_index->enter(text, c.data);
        else
            the_string_index->remove_entry(the_string_index->lookup_entry(text));
    }
    pending.clear();
    pending.shrink_to_fit();
    return static_cast<tree_string_index *>(the_string_index);
}

void ts_ptr_index::development_dump(FILE *fp, string_index_dump_f node_func)
{
    trie()->development_dump(fp, node_func);
}

void ts_ptr_index::development_internals_dump(FILE *fp)
{
    trie()->development_internals_dump(fp);
}

void ts_ptr_index::development_stats_dump(FILE *fp)
{
    trie()->development_stats_dump(fp);
}
