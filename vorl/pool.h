/* pool.h: free lists for the library's many small records.
 *
 * Every listing instruction costs a dozen small allocations and more: its
 * list record, the instruction and its tree node, annotations and their
 * immediate lists, and the clue records pushed and popped around each step
 * of reading, writing and printing. Records of up to `pool_max_size` bytes
 * are carved from slabs that each hold one size; a freed record goes on the
 * free list of its own slab, and a slab whose records are all freed goes
 * back to a list of empty slabs that any size (and any other user of whole
 * slabs, see pool_take_slab) draws on. Memory one kind of record gave back
 * is so reused by another: the tree freed while a procedure is lowered
 * holds the simple form, whose records freed while it is raised hold the
 * new tree. A slab is aligned to its own size, so a record's slab (and with
 * it the record's size) is found from its address alone: deleting through
 * a base class without a virtual destructor is safe.
 *
 * `VORL_POOLED_RECORD` gives a class these allocation functions for records
 * that are never larger than `pool_max_size`; `VORL_POOLED_OBJECT` for
 * class hierarchies with virtual destructors whose larger members go to the
 * ordinary heap. Built with AddressSanitizer both expand to nothing, so
 * that every record is still checked for use after free and for leaks.
 *
 * Single-threaded, like the rest of the library. Slabs are never returned
 * to the system; the pages of empty slabs beyond a few are.
 */
#ifndef VORL_POOL_H
#define VORL_POOL_H

#include <cstddef>
#include <cstdint>
#include <new>

const size_t pool_max_size = 256;

struct pool_free_block {
    pool_free_block *next;
};
/* Sizes are kept in steps of 8 bytes: most records are a few pointers,
 * and a list record of three would take a third more in steps of 16. */
const size_t pool_granule = 8;
const size_t pool_class_count = pool_max_size / pool_granule;
const size_t pool_slab_size = 64 * 1024;

/* The head of every slab of records. A slab with room (free blocks, or
 * blocks never handed out) is on the list of its class; the first slab of
 * that list is the one allocation takes from. A full slab is on no list
 * until a block of it is freed. */
struct pool_slab {
    pool_free_block *free;      /* freed blocks of this slab */
    uint32_t live;              /* blocks handed out and not freed */
    uint32_t size_class;
    char *fresh;                /* blocks never handed out: fresh..fresh_end */
    char *fresh_end;
    pool_slab *prev, *next;     /* the class's slabs with room, or the empty slabs */
    bool listed;                /* on the class's list */
};

/* The slab each class allocates from, or an empty stand-in with no room;
 * the slow paths and the slab layout are in pool.cc. Allocating and
 * freeing are inline: a listing instruction costs a few dozen of them. */
extern pool_slab *pool_current[pool_class_count];
void *pool_alloc_slow(size_t size_class);
void pool_free_slow(pool_slab *slab);

inline pool_slab *pool_slab_of(const void *p)
{
    return reinterpret_cast<pool_slab *>(reinterpret_cast<uintptr_t>(p) &
                                         ~(uintptr_t)(pool_slab_size - 1));
}

/* A block of `size` bytes (1 to pool_max_size), aligned to 16 when size
 * is a multiple of 16 (as the size of anything that needs it is), else
 * to 8. */
inline void *pool_alloc(size_t size)
{
    size_t cls = (size - 1) / pool_granule;
    if (cls < pool_class_count) {
        pool_slab *s = pool_current[cls];
        if (pool_free_block *b = s->free) {
            s->free = b->next;
            s->live++;
            return b;
        }
    }
    return pool_alloc_slow(cls);
}

/* Puts back a block from pool_alloc; null is ignored. A slab that was full
 * goes back on its class's list, one that is empty to the empty slabs. */
inline void pool_free(void *p)
{
    if (p == nullptr)
        return;
    pool_slab *s = pool_slab_of(p);
    pool_free_block *b = static_cast<pool_free_block *>(p);
    b->next = s->free;
    s->free = b;
    if (--s->live == 0 || !s->listed)
        pool_free_slow(s);
}

/* Whole slabs (pool_slab_size bytes, aligned to it) for a store with a
 * layout of its own: an empty slab of the pools, or a new one; given back,
 * it is the pools' again. */
void *pool_take_slab();
void pool_give_slab(void *slab);

/* Slabs taken from the system, and those of them that wait empty. */
struct pool_usage {
    size_t slabs;
    size_t empty_slabs;
};
pool_usage pool_usage_now();

/* The slabs of one size that have room, linked through their prev, next
 * and listed fields: the pools keep one such list per size class, and
 * other users of whole slabs (the simple form's instruction records) keep
 * their own. A slab is linked behind the first, so that allocation keeps
 * to the slab it is filling; first when the list is empty. */
template <typename Slab> void slab_list_link(Slab *&first, Slab *s)
{
    if (first == nullptr) {
        s->prev = s->next = nullptr;
        first = s;
    } else {
        s->prev = first;
        s->next = first->next;
        if (first->next != nullptr)
            first->next->prev = s;
        first->next = s;
    }
    s->listed = true;
}

template <typename Slab> void slab_list_unlink(Slab *&first, Slab *s)
{
    if (s->prev != nullptr)
        s->prev->next = s->next;
    else
        first = s->next;
    if (s->next != nullptr)
        s->next->prev = s->prev;
    s->listed = false;
}

#if defined(__SANITIZE_ADDRESS__)
#define VORL_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORL_POOL_OFF 1
#endif
#endif

#ifdef VORL_POOL_OFF
#define VORL_POOLED_RECORD
#define VORL_POOLED_OBJECT
#else
#define VORL_POOLED_RECORD                                                    \
    static void *operator new(size_t size) { return pool_alloc(size); }       \
    static void operator delete(void *p) { pool_free(p); }
#define VORL_POOLED_OBJECT                                                    \
    static void *operator new(size_t size)                                    \
    {                                                                         \
        return size <= pool_max_size ? pool_alloc(size) : ::operator new(size); \
    }                                                                         \
    static void operator delete(void *p, size_t size)                         \
    {                                                                         \
        if (size <= pool_max_size)                                            \
            pool_free(p);                                                     \
        else                                                                  \
            ::operator delete(p);                                             \
    }
#endif

/* An allocator for the node-based standard containers (maps and sets): a
 * node of up to pool_max_size bytes comes from the pools, anything larger
 * (bucket arrays, long vectors) from the heap. Containers keyed per
 * instruction otherwise pay malloc's general case once a node. */
template <typename T> struct pool_allocator {
    typedef T value_type;
    pool_allocator() = default;
    template <typename U> pool_allocator(const pool_allocator<U> &) {}

    static bool pooled(size_t n)
    {
#ifdef VORL_POOL_OFF
        (void)n;
        return false;
#else
        return n != 0 && n * sizeof(T) <= pool_max_size && alignof(T) <= 16;
#endif
    }
    T *allocate(size_t n)
    {
        if (pooled(n))
            return static_cast<T *>(pool_alloc(n * sizeof(T)));
        return static_cast<T *>(::operator new(n * sizeof(T)));
    }
    void deallocate(T *p, size_t n)
    {
        if (pooled(n))
            pool_free(p);
        else
            ::operator delete(p);
    }
    template <typename U> bool operator==(const pool_allocator<U> &) const { return true; }
    template <typename U> bool operator!=(const pool_allocator<U> &) const { return false; }
};

#endif /* VORL_POOL_H */
