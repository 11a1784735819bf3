/* pool.cc: slabs of one record size each, and a free list per size.
 *
 * SLAB: [header: the size class][blocks of (class + 1) * 16 bytes ...],
 * 64 KiB, aligned to 64 KiB. Blocks are handed out from the newest slab of
 * a class until it is full; freed blocks are linked through their first
 * word and are handed out again first.
 */
#include "vorl/pool.h"

#include <cstdint>
#include <new>

#include "vorl/misc.h"

namespace {

const size_t granule = 16;
const size_t class_count = pool_max_size / granule;
const size_t slab_size = 64 * 1024;

struct slab_header {
    size_t size_class;
};
/* The first block starts after the header, on a granule boundary. */
const size_t first_block = (sizeof(slab_header) + granule - 1) / granule * granule;

struct free_block {
    free_block *next;
};

free_block *free_lists[class_count];
char *bump[class_count];   /* next fresh block of the newest slab */
char *bump_end[class_count];

void new_slab(size_t cls)
{
    /* Aligned new reports exhaustion through the new-handler, as every
     * other allocation of the library does. */
    char *slab = static_cast<char *>(::operator new(slab_size, std::align_val_t(slab_size)));
    reinterpret_cast<slab_header *>(slab)->size_class = cls;
    size_t block = (cls + 1) * granule;
    bump[cls] = slab + first_block;
    bump_end[cls] = slab + first_block + (slab_size - first_block) / block * block;
}

}  // namespace

void *pool_alloc(size_t size)
{
    vorl_assert(size >= 1 && size <= pool_max_size);
    size_t cls = (size - 1) / granule;
    if (free_block *b = free_lists[cls]) {
        free_lists[cls] = b->next;
        return b;
    }
    if (bump[cls] == bump_end[cls])
        new_slab(cls);
    void *p = bump[cls];
    bump[cls] += (cls + 1) * granule;
    return p;
}

void pool_free(void *p)
{
    if (p == nullptr)
        return;
    uintptr_t slab = reinterpret_cast<uintptr_t>(p) & ~(uintptr_t)(slab_size - 1);
    size_t cls = reinterpret_cast<slab_header *>(slab)->size_class;
    free_block *b = static_cast<free_block *>(p);
    b->next = free_lists[cls];
    free_lists[cls] = b;
}
