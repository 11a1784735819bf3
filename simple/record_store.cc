/* record_store.cc: the slabs of instruction records and the pooled
 * register and symbol records (see record_store.h).
 *
 * A slab is [header][position slot x per_slab][record x per_slab], 64 KiB,
 * aligned to 64 KiB, taken from the library's pools. Slot k belongs to
 * record k. A record's slab is its address with the low bits cleared, and
 * the set of slab addresses tells a slab record from any other address;
 * the last slab asked about is remembered, since the lowering and the
 * raising go through records in the order they were made. Records are
 * handed out from the first slab with room, freed ones first; a freed
 * record goes on its own slab's free list, and a slab with no live record
 * goes back to the pools (unless it is the only one with room), where the
 * tree the raising builds takes it: the raising frees the records in the
 * order they were made, so their slabs empty one after another.
 */
#include "simple/record_store.h"

#include <new>
#include <unordered_set>

#include "vorl/pool.h"

#ifndef VORL_POOL_OFF

namespace {

struct free_record {
    free_record *next;
};

struct record_slab {
    free_record *free;          /* freed records of this slab */
    size_t live;                /* records handed out and not freed */
    char *fresh;                /* records never handed out: fresh..fresh_end */
    char *fresh_end;
    record_slab *prev, *next;   /* the slabs with room */
    bool listed;
};

const size_t slab_size = pool_slab_size;
const size_t record_size = sizeof(simple_instr);
const size_t slots_at = (sizeof(record_slab) + 15) / 16 * 16;
const size_t per_slab = (slab_size - slots_at) / (sizeof(instr_position) + record_size);
const size_t records_at = slots_at + per_slab * sizeof(instr_position);
static_assert(slots_at % alignof(instr_position) == 0, "slots must stay aligned");
static_assert(records_at % alignof(simple_instr) == 0, "records must stay aligned");
static_assert(records_at + per_slab * record_size <= slab_size, "records must fit the slab");

record_slab *with_room = nullptr;

/* Never destroyed: a record may be freed while the program exits. */
std::unordered_set<uintptr_t> &slabs()
{
    static std::unordered_set<uintptr_t> *set = new std::unordered_set<uintptr_t>;
    return *set;
}

uintptr_t known_slab = 0;

uintptr_t slab_of(uintptr_t rec)
{
    return rec & ~(uintptr_t)(slab_size - 1);
}

instr_position *slot_of(uintptr_t slab, uintptr_t rec)
{
    size_t k = (rec - slab - records_at) / record_size;
    return reinterpret_cast<instr_position *>(slab + slots_at) + k;
}

void unlink(record_slab *s)
{
    slab_list_unlink(with_room, s);
}

void link(record_slab *s)
{
    slab_list_link(with_room, s);
}

void new_slab()
{
    char *slab = static_cast<char *>(pool_take_slab());
    slabs().insert(reinterpret_cast<uintptr_t>(slab));
    record_slab *s = reinterpret_cast<record_slab *>(slab);
    s->free = nullptr;
    s->live = 0;
    s->fresh = slab + records_at;
    s->fresh_end = s->fresh + per_slab * record_size;
    s->prev = s->next = nullptr;
    s->listed = true;
    with_room = s;
}

void release_slab(record_slab *s)
{
    uintptr_t slab = reinterpret_cast<uintptr_t>(s);
    unlink(s);
    slabs().erase(slab);
    if (known_slab == slab)
        known_slab = 0;
    pool_give_slab(s);
}

}  // namespace

instr_position *instr_position_slot(const simple_instr *s)
{
    uintptr_t rec = reinterpret_cast<uintptr_t>(s);
    uintptr_t slab = slab_of(rec);
    if (slab != known_slab) {
        if (slabs().count(slab) == 0)
            return nullptr;
        known_slab = slab;
    }
    uintptr_t at = rec - slab;
    if (at < records_at || (at - records_at) % record_size != 0 ||
        at - records_at >= per_slab * record_size)
        return nullptr;
    return slot_of(slab, rec);
}

void *simple_instr_struct::operator new(size_t size)
{
    /* a hook's larger record that begins with an instruction */
    if (size != record_size)
        return ::operator new(size);
    void *p;
    for (;;) {
        if (with_room == nullptr)
            new_slab();
        record_slab *s = with_room;
        if (s->free != nullptr) {
            p = s->free;
            s->free = s->free->next;
            s->live++;
            break;
        }
        if (s->fresh != s->fresh_end) {
            p = s->fresh;
            s->fresh += record_size;
            s->live++;
            break;
        }
        unlink(s);
    }
    /* a fresh record has no position, whatever the last one there had */
    uintptr_t rec = reinterpret_cast<uintptr_t>(p);
    *slot_of(slab_of(rec), rec) = instr_position{nullptr, 0, 0};
    return p;
}

void simple_instr_struct::operator delete(void *p, size_t)
{
    if (p == nullptr)
        return;
    /* only slab records go on a free list, whatever size the caller
     * believes the record has */
    if (instr_position_slot(static_cast<simple_instr *>(p)) == nullptr) {
        ::operator delete(p);
        return;
    }
    record_slab *s = reinterpret_cast<record_slab *>(slab_of(reinterpret_cast<uintptr_t>(p)));
    free_record *f = static_cast<free_record *>(p);
    f->next = s->free;
    s->free = f;
    s->live--;
    if (!s->listed)
        link(s);
    if (s->live == 0 && (s != with_room || s->next != nullptr))
        release_slab(s);
}

/* Registers and symbol records: from the pools, but for a hook's record
 * too large for them. */
static void *pooled_new(size_t size)
{
    return size <= pool_max_size ? pool_alloc(size) : ::operator new(size);
}

static void pooled_delete(void *p, size_t size)
{
    if (size <= pool_max_size)
        pool_free(p);
    else
        ::operator delete(p);
}

void *simple_reg_struct::operator new(size_t size) { return pooled_new(size); }
void simple_reg_struct::operator delete(void *p, size_t size) { pooled_delete(p, size); }
void *simple_sym_struct::operator new(size_t size) { return pooled_new(size); }
void simple_sym_struct::operator delete(void *p, size_t size) { pooled_delete(p, size); }

#else /* the sanitizer sees every record on its own */

instr_position *instr_position_slot(const simple_instr *)
{
    return nullptr;
}

void *simple_instr_struct::operator new(size_t size)
{
    return ::operator new(size);
}

void simple_instr_struct::operator delete(void *p, size_t)
{
    ::operator delete(p);
}

void *simple_reg_struct::operator new(size_t size)
{
    return ::operator new(size);
}

void simple_reg_struct::operator delete(void *p, size_t)
{
    ::operator delete(p);
}

void *simple_sym_struct::operator new(size_t size)
{
    return ::operator new(size);
}

void simple_sym_struct::operator delete(void *p, size_t)
{
    ::operator delete(p);
}

#endif
