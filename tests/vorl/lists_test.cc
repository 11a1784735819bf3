// Lists: the singly and doubly linked lists checked against a model under
// random operations (every link, both directions, after every step), the
// typed-list hook and iterator, the association and move-to-front lists, and
// every failure message.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "vorl/alist.h"
#include "vorl/dlist.h"
#include "vorl/glist.h"
#include "vorl/mtflist.h"

namespace {

// A glist_e / dlist_e with an id; the lists free these as the base record,
// so they carry no payload of their own: the id is the record's position in
// the `made` vector.
struct record_pool {
    // Entries are nulled, not erased, so a record's index, and with it its id, stays fixed for the
    // whole run.
    std::vector<glist_e *> made;
    int id(const glist_e *e) const
    {
        // A linear search from the front; an address that was not registered, or was forgotten,
        // gives -1. forget() indexes with this result, so it needs a record that is still
        // registered.
        auto it = std::find(made.begin(), made.end(), e);
        return it == made.end() ? -1 : (int)(it - made.begin());
    }
    // A freed record's address may come back for a new one: forget it.
    void forget(const glist_e *e) { made[id(e)] = nullptr; }
};

// The ids from head to tail; fails the test if the chain, the tail or (for
// a dlist) a back link is wrong.
std::vector<int> walk(const glist &l, const record_pool &pool)
{
    std::vector<int> ids;
    const glist_e *last = nullptr;
    for (const glist_e *e = l.head(); e != nullptr; e = e->next_e) {
        ids.push_back(pool.id(e));
        last = e;
        // Records in the lists all come from the pool, so a sound chain cannot be longer than the
        // pool. With 3 registered records, a fourth id proves that one was visited twice, and
        // returning here keeps the loop from running forever.
        if (ids.size() > pool.made.size()) {
            ADD_FAILURE() << "cycle in list";
            return ids;
        }
    }
    // For an empty list last is still null, so this also requires a null tail.
    EXPECT_EQ(l.tail(), last);
    EXPECT_EQ(l.is_empty(), l.head() == nullptr);
    return ids;
}

std::vector<int> dwalk(const dlist &l, const record_pool &pool)
{
    // walk() checks the forward chain and the tail first; the loop below then repeats the trip to
    // compare back links, starting from a null one at the head.
    std::vector<int> ids = walk(l, pool);
    const dlist_e *prev = nullptr;
    for (const dlist_e *e = l.head(); e != nullptr; e = e->next()) {
        EXPECT_EQ(e->prev_e, prev) << "back link of record " << pool.id(e);
        prev = e;
    }
    return ids;
}

}  // namespace

// Random operations on two lists, against std::list, for glist and dlist.
template <class L, class E>
static void run_model(bool doubly, unsigned seed)
{
    // A fixed seed gives the same sequence of operations on every run, so a failing step can be
    // reproduced.
    std::mt19937 rng(seed);
    record_pool pool;
    // Most operations act on a; b only collects appended records until a splice moves them all
    // into a. ma and mb hold the ids expected in a and b.
    L a, b;
    std::list<int> ma, mb;
    // Registers the new record last in the pool, so its id is made.size() - 1. The cases below
    // call this before they read that size for the model.
    auto fresh = [&]() {
        E *e = new E;
        pool.made.push_back(e);
        return e;
    };
    auto check = [&]() {
        // Both branches must compile for either list type. The cast makes the dwalk branch valid
        // when L is glist, and doubly is false then, so it is not taken.
        std::vector<int> got_a = doubly ? dwalk((const dlist &)a, pool) : walk(a, pool);
        std::vector<int> got_b = doubly ? dwalk((const dlist &)b, pool) : walk(b, pool);
        ASSERT_EQ(got_a, std::vector<int>(ma.begin(), ma.end()));
        ASSERT_EQ(got_b, std::vector<int>(mb.begin(), mb.end()));
        ASSERT_EQ(a.count(), (int)ma.size());
    };
    // A position in `a` (record and model iterator), or null/end.
    auto pick = [&](E *&pos, std::list<int>::iterator &mpos) {
        int n = (int)ma.size();
        // k runs from 0 to n inclusive, with n standing for no position. With 3 records, 0 to 2
        // pick a record and 3 gives null; with an empty list the result is always null.
        int k = (int)(rng() % (n + 1));
        if (k == n) {
            pos = nullptr;
            mpos = ma.end();
        } else {
            pos = static_cast<E *>(a[k]);
            mpos = std::next(ma.begin(), k);
        }
    };
    for (int step = 0; step < 3000; step++) {
        E *pos;
        std::list<int>::iterator mpos;
        switch (rng() % 11) {
        case 0: a.push(fresh()); ma.push_front((int)pool.made.size() - 1); break;
        case 1: a.append(fresh()); ma.push_back((int)pool.made.size() - 1); break;
        case 2:
            pick(pos, mpos);
            // A null position means the end of the list, which matches inserting before ma.end()
            // in the model.
            a.insert_before(fresh(), pos);
            ma.insert(mpos, (int)pool.made.size() - 1);
            break;
        case 3:
            pick(pos, mpos);
            a.insert_after(fresh(), pos);
            // A null position means the front here, the opposite of insert_before. It needs its
            // own branch because mpos is ma.end() then, and stepping past the end is undefined.
            if (pos == nullptr)
                ma.push_front((int)pool.made.size() - 1);
            else
                ma.insert(std::next(mpos), (int)pool.made.size() - 1);
            break;
        case 4:
            if (!ma.empty()) {
                pick(pos, mpos);
                // pick() can return null even when the list has records, and remove() aborts on
                // null.
                if (pos != nullptr) {
                    EXPECT_EQ(a.remove(pos), pos);
                    ma.erase(mpos);
                    // Must come before the delete, while the pointer is still valid to compare and
                    // before the address can be reused.
                    pool.forget(pos);
                    delete pos;
                }
            }
            break;
        case 5:
            // pop() on an empty list is fatal, so the model decides whether the call is allowed.
            if (!ma.empty()) {
                glist_e *e = a.pop();
                EXPECT_EQ(pool.id(e), ma.front());
                ma.pop_front();
                pool.forget(e);
                // pop() returns the base record type; the cast goes back to the type that fresh()
                // allocated.
                delete static_cast<E *>(e);
            }
            break;
        case 6: b.append(fresh()); mb.push_back((int)pool.made.size() - 1); break;
        // Splicing takes the whole of b. std::list::splice likewise empties mb, so check() also
        // proves that b was left empty.
        case 7: a.push(&b); ma.splice(ma.begin(), mb); break;
        case 8: a.append(&b); ma.splice(ma.end(), mb); break;
        case 9:
            pick(pos, mpos);
            a.insert_before(&b, pos);
            ma.splice(mpos, mb);
            break;
        case 10:
            pick(pos, mpos);
            a.insert_after(&b, pos);
            // As with a single record, after null means the front, and std::next must not be
            // applied to ma.end().
            ma.splice(pos == nullptr ? ma.begin() : std::next(mpos), mb);
            break;
        }
        check();
        // A failed ASSERT inside the lambda returns only from the lambda, so the loop has to look
        // for the failure itself.
        if (::testing::Test::HasFatalFailure())
            return;
        if (ma.size() > 40) {  // keep the lists short so every case is frequent
            // The records must be forgotten while the chain can still be followed, because erase()
            // frees them. b is left alone and carries its records into later steps.
            for (glist_e *e = a.head(); e != nullptr; e = e->next_e)
                pool.forget(e);
            a.erase();
            ma.clear();
        }
    }
}

TEST(GlistTest, RandomOperationsMatchModel)
{
    for (unsigned seed = 1; seed <= 4; seed++)
        run_model<glist, glist_e>(false, seed);
}

TEST(DlistTest, RandomOperationsMatchModel)
{
    for (unsigned seed = 1; seed <= 4; seed++)
        run_model<dlist, dlist_e>(true, seed);
}

TEST(GlistTest, RemoveGrabIndexAndContains)
{
    record_pool pool;
    glist l, other;
    for (int i = 0; i < 3; i++) {
        pool.made.push_back(new glist_e);
        l.append(pool.made.back());
    }
    glist_e *stranger = new glist_e;
    // remove() hands back its argument even when nothing was unlinked. The list did not own this
    // record, so the test deletes it below.
    EXPECT_EQ(l.remove(stranger), stranger);  // not in the list: no change
    EXPECT_EQ(walk(l, pool), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(l.contains(stranger));
    EXPECT_TRUE(l.contains(pool.made[2]));
    EXPECT_EQ(l[0], pool.made[0]);
    EXPECT_EQ(l[2], pool.made[2]);
    delete stranger;

    // The same ids turn up in other afterwards, which shows that the records themselves moved and
    // were not copied.
    other.grab_from(&l);
    EXPECT_TRUE(l.is_empty());
    EXPECT_EQ(l.tail(), nullptr);
    EXPECT_EQ(walk(other, pool), (std::vector<int>{0, 1, 2}));

    // Removing the only record has to clear head and tail together; a tail left behind would point
    // at a deleted record.
    glist single;
    glist_e *only = new glist_e;
    single.push(only);
    single.remove(only);
    EXPECT_EQ(single.head(), nullptr);
    EXPECT_EQ(single.tail(), nullptr);
    delete only;

    dlist dsingle;
    dlist_e *donly = new dlist_e;
    dsingle.append(donly);
    dsingle.remove(donly);
    EXPECT_EQ(dsingle.head(), nullptr);
    EXPECT_EQ(dsingle.tail(), nullptr);
    delete donly;
}

TEST(GlistDeathTest, FailureMessages)
{
    // EXPECT_DEATH runs its statement in a child process, so the lists in this process keep their
    // state and can be reused by later checks.
    glist empty;
    EXPECT_DEATH(empty.pop(), "\\*\\*\\*\\* glist::pop -- list is empty\n");
    dlist dempty;
    // dlist reports the glist name, as the message comes from the base class operation.
    EXPECT_DEATH(dempty.pop(), "\\*\\*\\*\\* glist::pop -- list is empty\n");

    glist l;
    glist_e *e0 = l.append(new glist_e);
    l.append(new glist_e);
    l.append(new glist_e);
    // Used only as a position that is not in the list; it is not linked anywhere, so it can live
    // on the stack.
    glist_e outsider;
    EXPECT_DEATH(l.insert_before(new glist_e, &outsider),
                 "\\*\\*\\*\\* glist::insert_before - element not found in list\n");
    glist src;
    src.append(new glist_e);
    EXPECT_DEATH(l.insert_before(&src, &outsider),
                 "\\*\\*\\*\\* glist::insert_before - element not found in list\n");
    // grab_from() needs an empty destination, and l holds three records. src still has its record
    // because the abort above happened in the child process.
    EXPECT_DEATH(l.grab_from(&src), "\\*\\*\\*\\* glist::grab_from - list not empty\n");
    EXPECT_DEATH(l[3],
                 "\\*\\*\\*\\* glist::\\[\\] - Attempt to extract element 3 out of range 0-2\n");
    EXPECT_DEATH(l[-1],
                 "\\*\\*\\*\\* glist::\\[\\] - Attempt to extract element -1 out of range 0-2\n");
    // The upper bound is printed as count - 1, so an empty list gives -1 and the range reads 0--1.
    EXPECT_DEATH(empty[0],
                 "\\*\\*\\*\\* glist::\\[\\] - Attempt to extract element 0 out of range 0--1\n");
    EXPECT_EQ(l.head(), e0);
    EXPECT_DEATH(dempty.remove(nullptr), "\\*\\*\\*\\* False expression: e != NULL\n");
}

// ---- typed lists ----

namespace {

struct node;
// The four-argument form names the list, record and iterator classes separately. A forward
// declaration of node is enough, since the lists hold pointers, and node itself needs these class
// names for its fields.
DECLARE_DLIST_CLASSES(tracked_list_base, tracked_list_e, tracked_list_iter, node *)

struct node {
    int id;
    // Written by tracked_list::set_elem. A node may sit in several lists at once, so owner and
    // elem describe the record that entered a list last.
    tracked_list_base *owner = nullptr;
    tracked_list_e *elem = nullptr;
    explicit node(int i) : id(i) {}
};

// Like a list of tree nodes: every record entering the list tells its
// contents where it now lives.
class tracked_list : public tracked_list_base {
public:
    // Runs for single inserts and also for records moved by splices, grab_from and copy. It
    // dereferences contents, so a record must carry a valid node.
    void set_elem(tracked_list_e *e) override
    {
        e->contents->owner = this;
        e->contents->elem = e;
    }
};

struct point {
    int x, y;
    // EXPECT_EQ on points needs this operator as well.
    bool operator==(const point &o) const { return x == o.x && y == o.y; }
};
// The two-argument form derives the other names: point_list_e for the record and point_list_iter
// for the iterator.
DECLARE_DLIST_CLASS(point_list, point)

class thing;  // only forward-declared: pointer lists must not need it whole
DECLARE_DLIST_CLASS(thing_list, thing *)

std::vector<int> ids(const tracked_list_base &l)
{
    // Does for typed lists what dwalk does for plain ones, checking next, prev and tail while it
    // collects ids.
    std::vector<int> v;
    const tracked_list_e *prev = nullptr;
    for (tracked_list_e *e = l.head(); e != nullptr; e = e->next()) {
        v.push_back(e->contents->id);
        EXPECT_EQ(e->prev(), prev);
        prev = e;
    }
    EXPECT_EQ(l.tail(), prev);
    return v;
}

}  // namespace

TEST(TypedListTest, EveryWayInCallsSetElem)
{
    // The vector is filled before any address is taken; growing it later would move the nodes and
    // leave the lists with dangling pointers.
    std::vector<node> n;
    for (int i = 0; i < 12; i++)
        n.emplace_back(i);
    tracked_list dst;
    dst.append(&n[0]);
    dst.push(&n[1]);
    // The list goes from 0, to 1 0 after the push, to 2 1 0 here, and to 2 1 0 3 after the last
    // insert.
    dst.insert_before(&n[2], dst.head());
    dst.insert_after(&n[3], dst.tail());
    EXPECT_EQ(ids(dst), (std::vector<int>{2, 1, 0, 3}));
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(n[i].owner, &dst) << i;
        EXPECT_EQ(n[i].elem->contents, &n[i]) << i;
    }

    // Whole-list splices re-home each moved record and empty the source.
    struct splice_case {
        const char *what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*op)(tracked_list &dst, tracked_list &src);
        std::vector<int> expect;
    };
    // Every case starts from d = 2 1 0 3 and s = 4 5. For "insert_after mid" the position is the
    // record of 1, giving 2 1, then 4 5, then 0 3. A null position means the end for insert_before
    // and the front for insert_after.
    const splice_case cases[] = {
        {"push", [](tracked_list &d, tracked_list &s) { d.push(&s); }, {4, 5, 2, 1, 0, 3}},
        {"append", [](tracked_list &d, tracked_list &s) { d.append(&s); }, {2, 1, 0, 3, 4, 5}},
        {"insert_before mid",
         [](tracked_list &d, tracked_list &s) { d.insert_before(&s, d.head()->next()); },
         {2, 4, 5, 1, 0, 3}},
        {"insert_before head",
         [](tracked_list &d, tracked_list &s) { d.insert_before(&s, d.head()); },
         {4, 5, 2, 1, 0, 3}},
        {"insert_before null",
         [](tracked_list &d, tracked_list &s) { d.insert_before(&s, nullptr); },
         {2, 1, 0, 3, 4, 5}},
        {"insert_after mid",
         [](tracked_list &d, tracked_list &s) { d.insert_after(&s, d.head()->next()); },
         {2, 1, 4, 5, 0, 3}},
        {"insert_after tail",
         [](tracked_list &d, tracked_list &s) { d.insert_after(&s, d.tail()); },
         {2, 1, 0, 3, 4, 5}},
        {"insert_after null",
         [](tracked_list &d, tracked_list &s) { d.insert_after(&s, nullptr); },
         {4, 5, 2, 1, 0, 3}},
    };
    for (const splice_case &c : cases) {
        tracked_list d;
        // Fresh lists per case keep the cases independent. The nodes are shared with dst, whose
        // own records are untouched, but their owner now names d.
        for (int i : {2, 1, 0, 3})
            d.append(&n[i]);
        tracked_list s;
        s.append(&n[4]);
        s.append(&n[5]);
        c.op(d, s);
        EXPECT_EQ(ids(d), c.expect) << c.what;
        EXPECT_TRUE(s.is_empty()) << c.what;
        EXPECT_EQ(s.tail(), nullptr) << c.what;
        // Appending to s had set the owner to s, so seeing d here proves that the splice called
        // the hook for both moved records.
        EXPECT_EQ(n[4].owner, &d) << c.what;
        EXPECT_EQ(n[5].owner, &d) << c.what;
        // Splicing an empty list anywhere changes nothing.
        tracked_list none;
        d.insert_before(&none, d.tail());
        d.insert_after(&none, d.head());
        d.push(&none);
        d.append(&none);
        EXPECT_EQ(ids(d), c.expect) << c.what;
        // Passes a ready-made record instead of contents. A stale tail after the splices would
        // attach it in the wrong place, and the back link must lead to the last id expected before
        // it.
        d.append(new tracked_list_e(&n[6]));  // extra: the tail is still right
        EXPECT_EQ(d.tail()->contents, &n[6]) << c.what;
        EXPECT_EQ(d.tail()->prev()->contents->id, c.expect.back()) << c.what;
    }

    tracked_list grabbed;
    grabbed.grab_from(&dst);
    EXPECT_TRUE(dst.is_empty());
    EXPECT_EQ(n[3].owner, &grabbed);

    tracked_list copied;
    // copy() makes new records around the same node pointers and leaves the source as it was. The
    // hook then points the nodes at the copies, so n[0].elem differs from the third record of
    // grabbed, which also holds n[0].
    copied.copy(&grabbed);
    EXPECT_EQ(ids(copied), (std::vector<int>{2, 1, 0, 3}));
    EXPECT_EQ(n[0].owner, &copied);
    EXPECT_NE(n[0].elem, grabbed.head()->next()->next());  // a fresh record
    EXPECT_EQ(ids(grabbed), (std::vector<int>{2, 1, 0, 3}));
}

TEST(TypedListTest, ValueAndPointerElements)
{
    point_list pts(point{1, 2}, point{3, 4}, point{5, 6});
    EXPECT_EQ(pts.count(), 3);
    EXPECT_EQ(pts[1], (point{3, 4}));
    // lookup() compares by value and returns the record, not the contents; the miss below differs
    // only in y.
    point_list_e *found = pts.lookup(point{5, 6});
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, pts.tail());
    EXPECT_EQ(pts.lookup(point{5, 7}), nullptr);
    // The typed pop() returns the contents, where glist::pop returns the record.
    point first = pts.pop();
    EXPECT_EQ(first, (point{1, 2}));
    EXPECT_EQ(pts.head()->prev(), nullptr);
    // The list is {3,4} {5,6} before this and {3,4} {9,9} {5,6} after it; the call returns the
    // contents it was given.
    EXPECT_EQ(pts.insert_after(point{9, 9}, pts.head()), (point{9, 9}));
    EXPECT_EQ(pts[1], (point{9, 9}));

    // Made-up addresses will do, because this test only stores and compares the pointers and does
    // not dereference them.
    thing *a = reinterpret_cast<thing *>(0x1000);
    thing *b = reinterpret_cast<thing *>(0x2000);
    thing_list things(a, b);
    EXPECT_EQ(things.lookup(b), things.tail());
    EXPECT_EQ(things.lookup(nullptr), nullptr);
    point_list_e *rec = pts.remove(pts.head());  // unlinked, now ours
    EXPECT_EQ(rec->contents, (point{3, 4}));
    EXPECT_EQ(pts.head()->contents, (point{9, 9}));
    EXPECT_EQ(pts.head()->prev(), nullptr);
    delete rec;
}

TEST(TypedListTest, LoopThatFreesEachStepVisitsAll)
{
    std::vector<node> n;
    for (int i = 0; i < 5; i++)
        n.emplace_back(i);
    tracked_list l;
    for (node &x : n)
        l.append(&x);
    std::vector<int> seen;
    tracked_list_iter it(&l);
    while (!it.is_empty()) {
        // step() moves the iterator on before it returns, and cur_elem() is the record just
        // passed. That record can therefore be unlinked and deleted without losing the way to the
        // next one.
        node *x = it.step();
        seen.push_back(x->id);
        delete l.remove(it.cur_elem());
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(l.is_empty());
    EXPECT_EQ(l.tail(), nullptr);

    // Removing the one the iterator will give next, via set, skips it.
    for (node &x : n)
        l.append(&x);
    seen.clear();
    it.reset(&l);
    while (!it.is_empty()) {
        node *x = it.step();
        seen.push_back(x->id);
        if (x->id == 1) {
            tracked_list_e *doomed = it.cur_elem()->next();
            // At id 1, doomed is the record of 2, which the iterator would give next. set() aims
            // it at the record of 3 instead, and must run before the removal, while doomed still
            // links to its successor.
            it.set(doomed->next());
            delete l.remove(doomed);
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(ids(l), (std::vector<int>{0, 1, 3, 4}));
}

TEST(TypedListDeathTest, PeekAtEndNamesTheList)
{
    tracked_list l;
    tracked_list_iter it(&l);
    // The name in the message is the list class name plus _iter, not the iterator class name
    // tracked_list_iter that was passed to the macro.
    EXPECT_DEATH(it.peek(), "\\*\\*\\*\\* tracked_list_base_iter::peek - no next element\n");
    point_list p(point{1, 1});
    point_list_iter pit(&p);
    // peek() does not advance, so the step() below still has this element to pass before the end
    // is reached.
    EXPECT_EQ(pit.peek(), (point{1, 1}));
    pit.step();
    EXPECT_DEATH(pit.peek(), "\\*\\*\\*\\* point_list_iter::peek - no next element\n");
}

// ---- association and move-to-front lists ----

static void *ptr(uintptr_t v)
{
    // Turns small integers into keys and values; the tests compare these pointers but do not
    // dereference them.
    return reinterpret_cast<void *>(v);
}

TEST(AlistTest, NewestEntryHidesOlder)
{
    alist l;
    l.enter(ptr(0x10), ptr(1));
    // enter() adds at the front and lookup() takes the first match, so this entry hides the one
    // with value 1 until it is removed.
    alist_e *newer = l.enter(ptr(0x10), ptr(2));
    l.enter(ptr(0x20), ptr(3));
    EXPECT_EQ(l.lookup(ptr(0x10)), ptr(2));
    l.remove(newer);
    delete newer;
    EXPECT_EQ(l.lookup(ptr(0x10)), ptr(1));
    void *info = ptr(0x77);
    EXPECT_TRUE(l.exists(ptr(0x20), &info));
    EXPECT_EQ(info, ptr(3));
    // A miss leaves info untouched, so it still holds the 3 from the previous call.
    EXPECT_FALSE(l.exists(ptr(0x30), &info));
    EXPECT_EQ(info, ptr(3));
    EXPECT_TRUE(l.exists(ptr(0x20)));
    // search() reports a miss with null, while lookup() treats one as fatal.
    EXPECT_EQ(l.search(ptr(0x30)), nullptr);
    EXPECT_EQ(l.head()->key, ptr(0x20));  // an alist search moves nothing
}

TEST(AmtflistTest, SearchMovesFoundEntryToFront)
{
    amtflist l;
    l.enter(ptr(0x1), ptr(11));
    l.enter(ptr(0x2), ptr(12));
    l.enter(ptr(0x3), ptr(13));  // order now 3 2 1
    // Moving the tail to the front turns 3 2 1 into 1 3 2, so the tail must fall back to 2 and end
    // the chain there.
    EXPECT_EQ(l.lookup(ptr(0x1)), ptr(11));  // was the tail
    EXPECT_EQ(l.head()->key, ptr(0x1));
    EXPECT_EQ(l.tail()->key, ptr(0x2));
    EXPECT_EQ(l.tail()->next(), nullptr);
    void *info = nullptr;
    // 3 now lies between 1 and 2, and moving it gives 3 1 2. exists() reorders the list just as
    // lookup() does.
    EXPECT_TRUE(l.exists(ptr(0x3), &info));  // from the middle
    EXPECT_EQ(info, ptr(13));
    std::vector<void *> keys;
    alist_iter it(&l);
    while (!it.is_empty())
        keys.push_back(it.step()->key);
    EXPECT_EQ(keys, (std::vector<void *>{ptr(0x3), ptr(0x1), ptr(0x2)}));
    EXPECT_EQ(l.search(ptr(0x9)), nullptr);
    EXPECT_EQ(l.head()->key, ptr(0x3));
}

// The match callback for mtflist::get. The cast is valid only for lists whose records are alist_e,
// as in amtflist.
static boolean key_is(glist_e *e, void *key)
{
    return static_cast<alist_e *>(e)->key == key;
}

TEST(MtflistTest, GetUnlinksAndKeepsTailRight)
{
    amtflist l;  // used through its mtflist operations
    l.enter(ptr(0x1), nullptr);
    l.enter(ptr(0x2), nullptr);
    l.enter(ptr(0x3), nullptr);  // 3 2 1
    // get() takes the record out of the list and leaves it to the caller, with its next link
    // cleared.
    glist_e *got = l.mtflist::get(key_is, ptr(0x1));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->next_e, nullptr);
    EXPECT_EQ(l.tail()->key, ptr(0x2));
    EXPECT_EQ(l.tail()->next(), nullptr);
    // Puts 1 back behind 2, giving 3 2 1 again; a tail still pointing at the removed record would
    // lose it.
    l.append(got);  // appending works from the corrected tail
    EXPECT_EQ(l.count(), 3);
    EXPECT_EQ(l.tail(), got);
    // Taking the head leaves 2 1, and the record has to be deleted here since the list no longer
    // holds it.
    glist_e *head = l.mtflist::get(key_is, ptr(0x3));
    EXPECT_EQ(l.head()->key, ptr(0x2));
    delete static_cast<alist_e *>(head);
    EXPECT_EQ(l.mtflist::get(key_is, ptr(0x3)), nullptr);
    EXPECT_EQ(l.count(), 2);
}

TEST(AlistDeathTest, FailedLookupNamesKeyInHex)
{
    alist a;
    a.enter(ptr(0x10), nullptr);
    // The key is printed as lower-case hex without a 0x prefix.
    EXPECT_DEATH(a.lookup(ptr(0xbeef)),
                 "\\*\\*\\*\\* alist::lookup - attempt to lookup beef failed\n");
    amtflist m;
    // The message carries the name amtflist, so the two list types can be told apart when a lookup
    // fails.
    EXPECT_DEATH(m.lookup(ptr(0x1a2b)),
                 "\\*\\*\\*\\* amtflist::lookup - attempt to lookup 1a2b failed\n");
}
