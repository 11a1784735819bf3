/* pool.cc: slabs of one record size each, their free lists, and the empty
 * slabs that every size shares.
 *
 * SLAB: [pool_slab header][blocks of (class + 1) * 8 bytes ...], 64 KiB,
 * aligned to 64 KiB; the first block starts on a 16-byte boundary, so
 * blocks of a size that is a multiple of 16 are all aligned to 16. A
 * slab's blocks are handed out from its free list first, then fresh from
 * its unused end; a class takes from the first slab on its list of slabs
 * with room and drops a slab from that list once it is full. A freed block goes on its own slab's list, and the slab counts
 * its live blocks: at none it goes to the empty slabs, unless it is the
 * only slab of its class with room, which stays so that one record made
 * and freed over and over does not take and give back a slab each time.
 *
 * Slabs are cut from chunks of 16, taken from the system one chunk at a
 * time: each aligned request leaves a gap the size of its alignment
 * before it, partly touched, which for single slabs came to an eighth of
 * all pooled memory. Slabs are never given back to the system, but the
 * pages of most empty ones are (release_pages).
 */
#include "vorl/pool.h"

#include <cstdint>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

#include "vorl/misc.h"

namespace {

const size_t granule = pool_granule;
const size_t class_count = pool_class_count;
const size_t slab_size = pool_slab_size;

/* The first block starts after the header, on a 16-byte boundary. */
const size_t first_block = (sizeof(pool_slab) + 15) / 16 * 16;

/* What a class with no slab of room allocates from: nothing, so that the
 * inline path always has a slab to look at. */
pool_slab no_room = {nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, false};

pool_slab *with_room[class_count];   /* each class's slabs with room */
/* The empty slabs, linked through next: first those whose pages are still
 * the process's, then those that gave their pages back (see give_slab). */
pool_slab *empty_slabs;
pool_slab *empty_tail;
size_t slab_count;
size_t empty_count;
size_t resident_empty;

/* Empty slabs beyond this many give their pages back to the system, all but
 * the first (which holds the slab's link). Freeing a large tree, or the
 * simple list while it is raised, leaves many slabs empty at once, and
 * their pages would otherwise count in the process's memory for the rest
 * of the run. Such a slab stays the pools' and comes back zero-filled; the
 * few kept whole serve the usual give and take without a system call. */
const size_t resident_empty_max = 16;

void release_pages(pool_slab *s)
{
#ifdef MADV_DONTNEED
    static const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    if (page < slab_size)
        madvise(reinterpret_cast<char *>(s) + page, slab_size - page, MADV_DONTNEED);
#else
    (void)s;
#endif
}

const size_t slabs_per_chunk = 16;
char *next_slab;           /* the unused slabs of the newest chunk */
char *chunk_end;

void *take_slab()
{
    if (pool_slab *s = empty_slabs) {
        empty_slabs = s->next;
        if (empty_slabs == nullptr)
            empty_tail = nullptr;
        empty_count--;
        if (resident_empty > 0)
            resident_empty--;
        return s;
    }
    /* Aligned new reports exhaustion through the new-handler, as every
     * other allocation of the library does. */
    if (next_slab == chunk_end) {
        next_slab = static_cast<char *>(::operator new(
            slabs_per_chunk * slab_size, std::align_val_t(slab_size)));
        chunk_end = next_slab + slabs_per_chunk * slab_size;
    }
    char *slab = next_slab;
    next_slab += slab_size;
    slab_count++;
    return slab;
}

void give_slab(void *slab)
{
    pool_slab *s = static_cast<pool_slab *>(slab);
    empty_count++;
    if (resident_empty < resident_empty_max) {
        resident_empty++;
        s->next = empty_slabs;
        empty_slabs = s;
        if (empty_tail == nullptr)
            empty_tail = s;
        return;
    }
    release_pages(s);
    s->next = nullptr;
    if (empty_tail != nullptr)
        empty_tail->next = s;
    else
        empty_slabs = s;
    empty_tail = s;
}

void refresh_current(size_t cls)
{
    pool_current[cls] = with_room[cls] != nullptr ? with_room[cls] : &no_room;
}

void unlink(pool_slab *s)
{
    slab_list_unlink(with_room[s->size_class], s);
}

void link(pool_slab *s)
{
    slab_list_link(with_room[s->size_class], s);
}

pool_slab *new_class_slab(size_t cls)
{
    char *slab = static_cast<char *>(take_slab());
    pool_slab *s = reinterpret_cast<pool_slab *>(slab);
    size_t block = (cls + 1) * granule;
    s->free = nullptr;
    s->live = 0;
    s->size_class = (uint32_t)cls;
    s->fresh = slab + first_block;
    s->fresh_end = slab + first_block + (slab_size - first_block) / block * block;
    s->prev = s->next = nullptr;
    s->listed = true;
    with_room[cls] = s;
    return s;
}

}  // namespace

pool_slab *pool_current[pool_class_count] = {
    &no_room, &no_room, &no_room, &no_room, &no_room, &no_room, &no_room, &no_room,
    &no_room, &no_room, &no_room, &no_room, &no_room, &no_room, &no_room, &no_room,
    &no_room, &no_room, &no_room, &no_room, &no_room, &no_room, &no_room, &no_room,
    &no_room, &no_room, &no_room, &no_room, &no_room, &no_room, &no_room, &no_room};
static_assert(pool_class_count == 32, "one stand-in per class");

/* The current slab of the class has no freed block: a fresh block of it,
 * or of the next slab with room, or of a new slab. A size above
 * pool_max_size has no class; it lands here, past the lists. */
void *pool_alloc_slow(size_t cls)
{
    vorl_assert(cls < class_count);
    void *p;
    for (;;) {
        pool_slab *s = with_room[cls];
        if (s == nullptr)
            s = new_class_slab(cls);
        if (pool_free_block *b = s->free) {
            s->free = b->next;
            p = b;
            s->live++;
            break;
        }
        if (s->fresh != s->fresh_end) {
            p = s->fresh;
            s->fresh += (cls + 1) * granule;
            s->live++;
            break;
        }
        unlink(s);
    }
    refresh_current(cls);
    return p;
}

/* A block was freed into a slab that was full, or that now has no live
 * block. */
void pool_free_slow(pool_slab *s)
{
    size_t cls = s->size_class;
    if (!s->listed)
        link(s);
    if (s->live == 0 && (s != with_room[cls] || s->next != nullptr)) {
        unlink(s);
        give_slab(s);
    }
    refresh_current(cls);
}

void *pool_take_slab()
{
    return take_slab();
}

void pool_give_slab(void *slab)
{
    give_slab(slab);
}

pool_usage pool_usage_now()
{
    return pool_usage{slab_count, empty_count};
}
