/* record_store.cc: the slabs of instruction records and the pooled
 * register and symbol records (see record_store.h).
 *
 * A slab is [position slot x per_slab][record x per_slab], 64 KiB, aligned
 * to 64 KiB. Slot k belongs to record k. A record's slab is its address
 * with the low bits cleared, and the set of slab addresses tells a slab
 * record from any other address; the last slab asked about is remembered,
 * since the lowering and the raising go through records in the order they
 * were made. Records are handed out from the newest slab until it is
 * full; freed ones are linked through their first word and handed out
 * again first. Slabs are never returned to the system.
 */
#include "simple/record_store.h"

#include <new>
#include <unordered_set>

#include "vorl/pool.h"

#ifndef VORL_POOL_OFF

namespace {

const size_t slab_size = 64 * 1024;
const size_t record_size = sizeof(simple_instr);
const size_t per_slab = slab_size / (sizeof(instr_position) + record_size);
const size_t records_at = per_slab * sizeof(instr_position);
static_assert(records_at % alignof(simple_instr) == 0, "records must stay aligned");
static_assert(records_at + per_slab * record_size <= slab_size, "records must fit the slab");

struct free_record {
    free_record *next;
};

free_record *free_records = nullptr;
char *bump = nullptr;       /* next fresh record of the newest slab */
char *bump_end = nullptr;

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
    return reinterpret_cast<instr_position *>(slab) + k;
}

void new_slab()
{
    char *slab = static_cast<char *>(::operator new(slab_size, std::align_val_t(slab_size)));
    slabs().insert(reinterpret_cast<uintptr_t>(slab));
    bump = slab + records_at;
    bump_end = bump + per_slab * record_size;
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
    if (free_records != nullptr) {
        p = free_records;
        free_records = free_records->next;
    } else {
        if (bump == bump_end)
            new_slab();
        p = bump;
        bump += record_size;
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
    /* only slab records go on the free list, whatever size the caller
     * believes the record has */
    if (instr_position_slot(static_cast<simple_instr *>(p)) == nullptr) {
        ::operator delete(p);
        return;
    }
    free_record *f = static_cast<free_record *>(p);
    f->next = free_records;
    free_records = f;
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
