/* list_edit.cc: in-place edits of a simple list (see list_edit.h). */
#include "simple/list_edit.h"

#include "simple/operands.h"

// Links, unlinks and frees instructions of a doubly linked list that has no separate list record,
// so the head pointer is passed in and handed back. A null pos walks to the last instruction and
// leaves the linking to list_insert_after. list_delete builds on list_remove in the same way.
simple_instr *list_insert_before(simple_instr *list, simple_instr *pos, simple_instr *s)
{
    if (pos == nullptr) {
        s->next = nullptr;
        if (list == nullptr) {
            s->prev = nullptr;
            return s;
        }
        simple_instr *last = list;
        while (last->next != nullptr)
            last = last->next;
        list_insert_after(last, s);
        return list;
    }
    // s takes over pos->prev before that link is overwritten below.
    s->next = pos;
    s->prev = pos->prev;
    if (pos->prev != nullptr)
        pos->prev->next = s;
    pos->prev = s;
    return pos == list ? s : list;
}

void list_insert_after(simple_instr *pos, simple_instr *s)
{
    s->prev = pos;
    s->next = pos->next;
    if (pos->next != nullptr)
        pos->next->prev = s;
    pos->next = s;
}

simple_instr *list_remove(simple_instr *list, simple_instr *s)
{
    // Read the new head now, since s->next is cleared below; removing the only instruction gives
    // null.
    simple_instr *head = s == list ? s->next : list;
    if (s->prev != nullptr)
        s->prev->next = s->next;
    if (s->next != nullptr)
        s->next->prev = s->prev;
    s->next = s->prev = nullptr;
    return head;
}

simple_instr *list_delete(simple_instr *list, simple_instr *s)
{
    simple_instr *head = list_remove(list, s);
    free_instr(s);
    return head;
}

unsigned list_replace_uses(simple_instr *list, const simple_reg *from, simple_reg *to)
{
    unsigned n = 0;
    for (simple_instr *s = list; s != nullptr; s = s->next)
        n += instr_replace_uses(s, from, to);
    return n;
}

unsigned list_length(const simple_instr *list)
{
    unsigned n = 0;
    for (; list != nullptr; list = list->next)
        n++;
    return n;
}

void list_free(simple_instr *list)
{
    while (list != nullptr) {
        // The link must be read before free_instr releases the instruction holding it.
        simple_instr *next = list->next;
        free_instr(list);
        list = next;
    }
}
