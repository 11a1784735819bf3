/* source_lines.cc: the side table of instruction positions (see
 * source_lines.h). A hash table keyed by the record's address: looked up
 * once per fault, entered once per lowered instruction. */
#include "simple/source_lines.h"

#include <unordered_map>

#include "vorl/pool.h"

/* An entry per lowered instruction: the nodes come from the library's
 * pools. */
typedef std::unordered_map<const simple_instr *, simple_source_line,
                           std::hash<const simple_instr *>, std::equal_to<const simple_instr *>,
                           pool_allocator<std::pair<const simple_instr *const, simple_source_line>>>
    position_table;

static position_table &positions()
{
    static position_table table;
    return table;
}

simple_source_line instr_source_line(const simple_instr *s)
{
    auto e = positions().find(s);
    return e != positions().end() ? e->second : simple_source_line{nullptr, 0};
}

void set_instr_source_line(const simple_instr *s, const char *file, unsigned line)
{
    if (file == nullptr)
        positions().erase(s);
    else
        positions()[s] = simple_source_line{file, line};
}

void forget_instr_source_line(const simple_instr *s)
{
    if (!positions().empty())
        positions().erase(s);
}

void forget_all_source_lines()
{
    positions().clear();
}
