/* dlist.h: the doubly linked list and the typed lists generated from it.
 *
 * `dlist` keeps `prev_e` right beside `next_e`, so inserting and removing
 * around a known record is constant time and never checks membership.
 * Ownership and the "successor fetched first" iteration are those of
 * vorl/glist.h.
 *
 * Typed lists. `DECLARE_DLIST_CLASS(N, T)` defines three classes for the
 * element type T: `N_e` (a record holding `contents` of type T), `N` (the
 * list, with the virtual hook `set_elem` called for every record entering
 * it) and `N_iter` (an iterator yielding T). `DECLARE_DLIST_CLASSES(LIST,
 * E, ITER, T)` names the three classes freely; the three lists that gain
 * operations in a derived class are declared with it as `..._base`:
 *     DECLARE_DLIST_CLASSES(annote_list_base, annote_list_e,
 *                           annote_list_iter, annote*)
 *     class annote_list : public annote_list_base { ... };
 * T is a pointer (the class pointed to may be only forward-declared) or a
 * small value held by copy, which must be complete where the macro expands
 * and whose equality is its operator== (used by `lookup`). Messages name the
 * list class, the first macro argument.
 */
#ifndef VORL_DLIST_H
#define VORL_DLIST_H

#include "vorl/glist.h"

/* Adds back links to the singly linked glist and generates typed lists on top of it. Forward links
   and list ends stay in the glist fields, so this layer's job is to keep prev_e in step with them.
   A typed insertion first runs set_elem, then hands the record or list to the dlist operation of
   the same name, which does the linking and knows nothing of the contents. Iterators work the same
   way: glist_iter holds the position and the upper layers narrow the result, the typed one finally
   yielding the contents. The unchecked downward casts are right only while a list holds records of
   its own record class. */
class dlist_e : public glist_e {
public:
    /* Mirror of next_e: for neighbours a and b, a->next_e == b goes with b->prev_e == a. Code that
       writes next_e itself or calls a glist:: operation directly must restore this, or backward
       walks and the next remove will follow a wrong link. */
    dlist_e *prev_e;   /* preceding record, null at the head; not owned */

    /* Sets only the back link and leaves next_e to the base class. Each way of inserting a single
       record overwrites prev_e, so a record that was removed can be inserted again without being
       reset. */
    dlist_e() : prev_e(nullptr) {}
    /* next_e is declared in the base class, hence the cast, which makes no run-time check: a plain
       glist_e linked in through the base would be misread. Null stays null, so a walk can test the
       result for the end. */
    dlist_e *next() const { return static_cast<dlist_e *>(next_e); }
    /* Null at the head, which ends a backward walk started at tail(). The typed record class hides
       this and next() with versions returning its own type. */
    dlist_e *prev() const { return prev_e; }
};

/* Has no data of its own; it redefines the operations that must also maintain prev_e. An empty
   list has both head_e and tail_e null, and a list of one record has both naming it. push relies
   on this, testing head_e for an old head to patch and tail_e for whether the new record is also
   the last. Records are linked in place, not copied, so one record can be in only one list at a
   time. */
class dlist : public glist {
public:
    dlist() {}
    /* For a typed list this finds nothing to do: the destructor of the generated class has already
       deleted the records by their real type and cleared the ends. It does the freeing for a plain
       dlist. A record that must outlive the list has to be removed first. */
    ~dlist() { erase(); }

    /* Null when the list is empty, so test it before following it. The generated class hides this
       with a version returning its own record type. */
    dlist_e *head() const { return static_cast<dlist_e *>(head_e); }
    /* Also null when the list is empty. The end is stored, not searched for, which is what keeps
       append constant time. */
    dlist_e *tail() const { return static_cast<dlist_e *>(tail_e); }

    /* Puts e in front: pushing X onto A, B gives X, A, B, with A->prev_e now X. e must not be
       linked in any list, because its links are overwritten while its old neighbours would go on
       pointing at it. */
    dlist_e *push(dlist_e *e);
    /* Hands back the unlinked record without freeing it, so the caller of this form must delete
       it. The typed pop copies the contents out and deletes the record itself; it reads the
       contents without testing for null, so it needs a non-empty list. */
    dlist_e *pop();
    /* Links e behind the current tail, or as the only record of an empty list. This form does not
       call set_elem; the typed append does so before coming here, and code that calls
       dlist::append directly on a typed list skips the hook. */
    dlist_e *append(dlist_e *e);
    /* A null pos stands for the place behind the tail, so e is appended. A search loop can
       therefore insert before the record it stopped at, even when it ran off the end. For example,
       inserting X before B in A, B gives A, X, B; inserting it before A also moves head_e to X. */
    dlist_e *insert_before(dlist_e *e, dlist_e *pos);
    /* A null pos stands for the place in front of the head, so e is pushed; this is the reverse of
       insert_before. Inserting X after B in A, B gives A, B, X and moves tail_e to X. pos must be
       in this list, or the wrong list's ends would be kept. */
    dlist_e *insert_after(dlist_e *e, dlist_e *pos);
    /* Unlinks e without freeing it and returns it. e keeps its old next_e and prev_e, so a caller
       can still read its former neighbours, but those links go stale as soon as the list changes.
       Removing B from A, B, C sets A->next_e to C and C->prev_e to A. */
    dlist_e *remove(dlist_e *e);

    /* Whole-list splices; constant time, `l` is left empty. */
    void push(dlist *l);
    /* Keeps the order of l: appending C, D to A, B gives A, B, C, D. Only C needs a new back link,
       since the links inside l are already right. The records change owner, while the emptied list
       object l stays with the caller. */
    void append(dlist *l);
    /* Puts the whole of l in front of pos in its own order: C, D before B in A, B gives A, C, D,
       B. A null pos appends. pos must be a record of this list, and l a different list, since l is
       cleared at the end. */
    void insert_before(dlist *l, dlist_e *pos);
    /* Puts the whole of l behind pos in its own order: C, D after A in A, B gives A, C, D, B. A
       null pos pushes l to the front. When pos is the tail, the last record of l becomes the new
       tail. */
    void insert_after(dlist *l, dlist_e *pos);

    /* Gives the record at an index. The typed lists hide this with a version that returns the
       contents and follows the record without a null test, so there ndx must name an existing
       record. */
    dlist_e *operator[](int ndx) const
    {
        return static_cast<dlist_e *>(glist::operator[](ndx));
    }

    /* Frees the records as dlist_e, then forgets them. */
    void erase();
};

/* Adds types, not state: the position lives in the cur and nxt fields of glist_iter. Because the
   successor is fetched before a record is handed out, the record step() just returned may be
   deleted, as dlist::erase does. Deleting the one peek() shows would leave the iterator holding a
   dead pointer. */
class dlist_iter : public glist_iter {
public:
    /* For an iterator declared before its list is known; give it a position with reset or set
       before stepping. */
    dlist_iter() {}
    /* Takes a const list yet hands out modifiable records, so const on the list does not protect
       them. The iterator does not own the list, which must outlive the walk. */
    dlist_iter(const dlist *l) : glist_iter(l) {}

    /* Lets one iterator object be used for several walks. The typed iterator narrows the parameter
       to its own list class, so a list of another element type is refused at compile time. */
    void reset(const dlist *l) { glist_iter::reset(l); }
    /* Positions the iterator by a record instead of a list. The typed iterator does not redefine
       this, so the compiler accepts any dlist_e; the caller must pass a record of the matching
       class, since the typed step casts it unchecked. */
    void set(dlist_e *e) { glist_iter::set(e); }
    /* Returns the record itself. The typed step hides this, asserts that there is a record and
       returns its contents, so typed loops must test is_empty() before each step. */
    dlist_e *step() { return static_cast<dlist_e *>(glist_iter::step()); }
    /* Looks at the coming record without advancing. Here the end shows as null, whereas the typed
       peek fails with a message naming the list class. */
    dlist_e *peek() const { return static_cast<dlist_e *>(nxt); }
    /* Gives the record rather than its contents, which is what remove, insert_before and
       insert_after need. Typed loops use it for that, as their step yields only the value. */
    dlist_e *cur_elem() const { return static_cast<dlist_e *>(cur); }
};

/* The record forms call set_elem before linking; the value forms allocate a
 * record and go through the record forms; whole-list forms call set_elems on
 * the source before splicing. The list frees its records (erase, pop, its
 * destructor); a record unlinked by remove is the caller's. */
#define DECLARE_DLIST_CLASSES(LIST, E, ITER, T)                               \
    class LIST;                                                               \
    class E : public dlist_e {                                                \
    public:                                                                   \
        typedef T value_type;                                                 \
        value_type contents; /* pointers here are not owned */                \
        E(value_type t) : contents(t) {}                                      \
        E *next() const { return static_cast<E *>(next_e); }                  \
        E *prev() const { return static_cast<E *>(prev_e); }                  \
    };                                                                        \
    class LIST : public dlist {                                               \
    public:                                                                   \
        typedef T value_type;                                                 \
        LIST() {}                                                             \
        LIST(value_type t1) { append(t1); }                                   \
        LIST(value_type t1, value_type t2)                                    \
        {                                                                     \
            append(t1);                                                       \
            append(t2);                                                       \
        }                                                                     \
        LIST(value_type t1, value_type t2, value_type t3)                     \
        {                                                                     \
            append(t1);                                                       \
            append(t2);                                                       \
            append(t3);                                                       \
        }                                                                     \
        virtual ~LIST() { erase(); }                                          \
        virtual void set_elem(E *) {}                                         \
        void set_elems(LIST *l)                                               \
        {                                                                     \
            E *e = l->head();                                                 \
            while (e != nullptr) {                                            \
                E *following = e->next();                                     \
                set_elem(e);                                                  \
                e = following;                                                \
            }                                                                 \
        }                                                                     \
        E *head() const { return static_cast<E *>(head_e); }                  \
        E *tail() const { return static_cast<E *>(tail_e); }                  \
        value_type push(value_type t)                                         \
        {                                                                     \
            push(new E(t));                                                   \
            return t;                                                         \
        }                                                                     \
        value_type append(value_type t)                                       \
        {                                                                     \
            append(new E(t));                                                 \
            return t;                                                         \
        }                                                                     \
        value_type insert_before(value_type t, E *pos)                        \
        {                                                                     \
            insert_before(new E(t), pos);                                     \
            return t;                                                         \
        }                                                                     \
        value_type insert_after(value_type t, E *pos)                         \
        {                                                                     \
            insert_after(new E(t), pos);                                      \
            return t;                                                         \
        }                                                                     \
        E *push(E *e)                                                         \
        {                                                                     \
            set_elem(e);                                                      \
            return static_cast<E *>(dlist::push(e));                          \
        }                                                                     \
        E *append(E *e)                                                       \
        {                                                                     \
            set_elem(e);                                                      \
            return static_cast<E *>(dlist::append(e));                        \
        }                                                                     \
        E *insert_before(E *e, E *pos)                                        \
        {                                                                     \
            set_elem(e);                                                      \
            return static_cast<E *>(dlist::insert_before(e, pos));            \
        }                                                                     \
        E *insert_after(E *e, E *pos)                                         \
        {                                                                     \
            set_elem(e);                                                      \
            return static_cast<E *>(dlist::insert_after(e, pos));             \
        }                                                                     \
        value_type pop()                                                      \
        {                                                                     \
            E *e = static_cast<E *>(dlist::pop());                            \
            value_type t = e->contents;                                       \
            delete e;                                                         \
            return t;                                                         \
        }                                                                     \
        E *remove(E *e) { return static_cast<E *>(dlist::remove(e)); }        \
        void copy(const LIST *l)                                              \
        {                                                                     \
            for (E *e = l->head(); e != nullptr; e = e->next())               \
                append(e->contents);                                          \
        }                                                                     \
        void grab_from(LIST *l)                                               \
        {                                                                     \
            set_elems(l);                                                     \
            dlist::grab_from(l);                                              \
        }                                                                     \
        void push(LIST *l)                                                    \
        {                                                                     \
            set_elems(l);                                                     \
            dlist::push(l);                                                   \
        }                                                                     \
        void append(LIST *l)                                                  \
        {                                                                     \
            set_elems(l);                                                     \
            dlist::append(l);                                                 \
        }                                                                     \
        void insert_before(LIST *l, E *pos)                                   \
        {                                                                     \
            set_elems(l);                                                     \
            dlist::insert_before(l, pos);                                     \
        }                                                                     \
        void insert_after(LIST *l, E *pos)                                    \
        {                                                                     \
            set_elems(l);                                                     \
            dlist::insert_after(l, pos);                                      \
        }                                                                     \
        value_type operator[](int ndx) const                                  \
        {                                                                     \
            return static_cast<E *>(dlist::operator[](ndx))->contents;        \
        }                                                                     \
        E *lookup(value_type t) const                                         \
        {                                                                     \
            for (E *e = head(); e != nullptr; e = e->next())                  \
                if (e->contents == t)                                         \
                    return e;                                                 \
            return nullptr;                                                   \
        }                                                                     \
        /* Frees the records as what they are, then forgets them. */        \
        void erase()                                                          \
        {                                                                     \
            E *e = head();                                                    \
            while (e != nullptr) {                                            \
                E *following = e->next();                                     \
                delete e;                                                     \
                e = following;                                                \
            }                                                                 \
            clear();                                                          \
        }                                                                     \
    };                                                                        \
    class ITER : public dlist_iter {                                          \
    public:                                                                   \
        typedef T value_type;                                                 \
        ITER() {}                                                             \
        ITER(const LIST *l) : dlist_iter(l) {}                                \
        void reset(const LIST *l) { dlist_iter::reset(l); }                   \
        value_type step()                                                     \
        {                                                                     \
            E *e = static_cast<E *>(dlist_iter::step());                      \
            vorl_assert(e != NULL);                                           \
            return e->contents;                                               \
        }                                                                     \
        value_type peek() const                                               \
        {                                                                     \
            vorl_assert_message(nxt != nullptr,                               \
                                ("%s_iter::peek - no next element", #LIST));  \
            return static_cast<E *>(nxt)->contents;                           \
        }                                                                     \
        E *cur_elem() const { return static_cast<E *>(cur); }                 \
    };

/* DECLARE_DLIST_CLASS(int_list, int) defines int_list, int_list_e and int_list_iter. A T
   containing a comma outside parentheses would be split into two macro arguments, so name such a
   type with a typedef first. In classes derived from a generated list, an overriding set_elem is
   not yet in effect while the base constructor runs, so values passed to that constructor reach
   only the empty base hook; append them in the derived constructor's body if the hook matters. */
#define DECLARE_DLIST_CLASS(N, T) DECLARE_DLIST_CLASSES(N, N##_e, N##_iter, T)

#endif /* VORL_DLIST_H */
