/* source_lines.cc: the positions of instructions (see source_lines.h).
 *
 * A record from the store's slabs has a slot for its position beside it
 * (record_store.h): entering and finding one costs no lookup. Positions of
 * any other record go to a hash table keyed by the record's address,
 * which stays empty unless such records are lowered (under the address
 * sanitizer, all of them). Forgetting every position starts a new round:
 * a slot of an earlier round holds no position, and no slot is visited. */
#include "simple/source_lines.h"

#include <unordered_map>

#include "simple/record_store.h"
#include "vorl/pool.h"

typedef std::unordered_map<const simple_instr *, simple_source_line,
                           std::hash<const simple_instr *>, std::equal_to<const simple_instr *>,
                           pool_allocator<std::pair<const simple_instr *const, simple_source_line>>>
    position_table;

static position_table &positions()
{
    static position_table table;
    return table;
}

/* Round 0 is the one a fresh slot holds: never a current round. */
static uint32_t current_round = 1;

simple_source_line instr_source_line(const simple_instr *s)
{
    if (instr_position *slot = instr_position_slot(s)) {
        if (slot->file == nullptr || slot->round != current_round)
            return simple_source_line{nullptr, 0};
        return simple_source_line{slot->file, slot->line};
    }
    auto e = positions().find(s);
    return e != positions().end() ? e->second : simple_source_line{nullptr, 0};
}

void set_instr_source_line(const simple_instr *s, const char *file, unsigned line)
{
    if (instr_position *slot = instr_position_slot(s)) {
        *slot = instr_position{file, file != nullptr ? line : 0, current_round};
        return;
    }
    if (file == nullptr)
        positions().erase(s);
    else
        positions()[s] = simple_source_line{file, line};
}

void forget_instr_source_line(const simple_instr *s)
{
    if (instr_position *slot = instr_position_slot(s)) {
        slot->file = nullptr;
        return;
    }
    if (!positions().empty())
        positions().erase(s);
}

void forget_all_source_lines()
{
    positions().clear();
    if (++current_round == 0)
        current_round = 1;
}
