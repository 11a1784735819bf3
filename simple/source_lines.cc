/* source_lines.cc: the side table of instruction positions (see
 * source_lines.h). A hash table keyed by the record's address: looked up
 * once per fault, entered once per lowered instruction. */
#include "simple/source_lines.h"

#include <unordered_map>

static std::unordered_map<const simple_instr *, simple_source_line> &positions()
{
    static std::unordered_map<const simple_instr *, simple_source_line> table;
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
