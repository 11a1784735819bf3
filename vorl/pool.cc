/* pool.cc: slabs of one record size each, and a free list per size.
 *
 * SLAB: [header: the size class][blocks of (class + 1) * 16 bytes ...],
 * 64 KiB, aligned to 64 KiB. Blocks are handed out from the newest slab of
 * a class until it is full; freed blocks are linked through their first
 * word and are handed out again first.
 *
 * Slabs are cut from chunks of 16, taken from the system one chunk at a
 * time: each aligned request leaves a gap the size of its alignment
 * before it, partly touched, which for single slabs came to an eighth of
 * all pooled memory. Slabs are never given back.
 */
#include "vorl/pool.h"

#include <cstdint>
#include <new>

#include "vorl/misc.h"

pool_free_block *pool_free_lists[pool_class_count];

namespace {

const size_t granule = 16;
const size_t class_count = pool_class_count;
const size_t slab_size = pool_slab_size;

/* pool_free reads the class as the slab's first size_t. */
struct slab_header {
    size_t size_class;
};
/* The first block starts after the header, on a granule boundary. */
const size_t first_block = (sizeof(slab_header) + granule - 1) / granule * granule;

char *bump[class_count];   /* next fresh block of the newest slab */
char *bump_end[class_count];

const size_t slabs_per_chunk = 16;
char *next_slab;           /* the unused slabs of the newest chunk */
char *chunk_end;

void new_slab(size_t cls)
{
    /* Aligned new reports exhaustion through the new-handler, as every
     * other allocation of the library does. */
    if (next_slab == chunk_end) {
        next_slab = static_cast<char *>(::operator new(
            slabs_per_chunk * slab_size, std::align_val_t(slab_size)));
        chunk_end = next_slab + slabs_per_chunk * slab_size;
    }
    char *slab = next_slab;
    next_slab += slab_size;
    reinterpret_cast<slab_header *>(slab)->size_class = cls;
    size_t block = (cls + 1) * granule;
    bump[cls] = slab + first_block;
    bump_end[cls] = slab + first_block + (slab_size - first_block) / block * block;
}

}  // namespace

/* The free list of the class is empty: a fresh block from the newest slab.
 * A size above pool_max_size has no class; it lands here, past the lists. */
void *pool_alloc_fresh(size_t cls)
{
    vorl_assert(cls < class_count);
    if (bump[cls] == bump_end[cls])
        new_slab(cls);
    void *p = bump[cls];
    bump[cls] += (cls + 1) * granule;
    return p;
}
