/* list_names.h: the names by which a procedure's list is written as text,
 * and the records those names stand for when text is read back.
 *
 * Written forms of a procedure (JSON, the listing) name registers as "r1",
 * "t2", "m3", symbols by their names and types as the listing does ("s.32",
 * "a.64"). A list_names is built from the list handed out (it takes no
 * ownership of anything) and answers both ways, so that what a filter gives
 * back maps onto the very records it was given:
 * - Registers: every register the list names, found by kind and number.
 * - Symbols: every symbol the list names, found by name; a label and a
 *   variable or procedure may share a name, so labels are a name space of
 *   their own. Two different symbols of one name space and one name are
 *   told apart as "name#2", "name#3" in the order met.
 * - Types: many VORL types share a text (every pointer is "a.64"). The
 *   plain text stands for the predefined simple type of that text when
 *   there is one (s.32 is int, a.64 the untyped pointer, ...), else for the
 *   first type of that text the list names; each other type of the same
 *   text is "text#1", "text#2", ... in the order the list names them.
 *   So a person can write "s.32" and mean int, and a cat-like filter gives
 *   back each instruction its own exact type.
 * The order met is: each instruction's type, then the types of the
 * registers it names, then the symbols it names and their types.
 *
 * Beyond the list, a reader may need symbols the list did not name (a call
 * of another procedure) and new registers and labels: list_world supplies
 * them. simple_world() gives the services of the running pass (new_register,
 * new_label and the procedure's symbol tables).
 */
#ifndef SIMPLE_LIST_NAMES_H
#define SIMPLE_LIST_NAMES_H

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "simple/simple.h"

struct list_world {
    /* A symbol of this kind and name visible in the procedure, or null. */
    std::function<simple_sym *(const std::string &name, sym_kind kind)> find_symbol;
    /* A new register (never MACHINE_REG) and a new label of the procedure. */
    std::function<simple_reg *(simple_type *t, reg_kind kind)> make_register;
    std::function<simple_sym *()> make_label;
};

class proc_sym;

/* Registers by kind and number. Numbers are dense from 1 in a lowered
 * list, so most go to an array; a number far above what has been entered
 * (text from a filter can say any number) goes to a hash table instead, so
 * the array stays as large as the entries justify. */
class reg_index {
    std::vector<simple_reg *> dense[3];             /* by kind, then number */
    std::unordered_map<long long, simple_reg *> sparse;
    size_t entered = 0;

public:
    simple_reg *find(reg_kind kind, int num) const;
    /* Enters r under kind and num unless the pair is there; false if it was. */
    bool enter(reg_kind kind, int num, simple_reg *r);
};

/* The services of the pass loop for procedure p: the symbols of p's tables
 * (by their k_simple_sym records) and the hook functions of simple.h. */
list_world simple_world(proc_sym *p);

class list_names {
    std::vector<simple_reg *> reg_order;            /* met order; not owned */
    reg_index reg_by_key;
    std::vector<simple_sym *> sym_order;            /* met order; not owned */
    std::unordered_map<const simple_sym *, std::string> sym_name;
    std::unordered_map<std::string, simple_sym *> sym_by_name[2];  /* [is label] */
    std::vector<simple_type *> type_order;          /* met order; not owned */
    std::unordered_map<const simple_type *, std::string> type_name;
    std::unordered_map<std::string, simple_type *> type_by_name;
    std::unordered_map<std::string, unsigned> type_count;  /* qualified types per text */
    simple_instr *source;                           /* the list named; not owned */

    void meet_type(simple_type *t);
    void meet_reg(simple_reg *r);
    void meet_sym(simple_sym *s);

public:
    explicit list_names(simple_instr *list);

    /* Written names. */
    static std::string reg_text(const simple_reg *r);       /* "r1" */
    static std::string plain_type_text(const simple_type *t); /* "s.32" */
    const std::string &type_text(const simple_type *t);     /* with "#k" if needed */
    const std::string &sym_text(const simple_sym *s);

    /* Records by name; null when the list does not name one. */
    simple_reg *find_reg(reg_kind kind, int num) const;
    simple_sym *find_sym(const std::string &name, bool label) const;
    simple_type *find_type(const std::string &text) const;

    const std::vector<simple_reg *> &registers() const { return reg_order; }
    const std::vector<simple_sym *> &symbols() const { return sym_order; }
    const std::vector<simple_type *> &types() const { return type_order; }
    /* The list the names were built from, while its holder keeps it. */
    simple_instr *source_list() const { return source; }
};

/* The letter of a register kind in written names ('r', 't', 'm'). */
char reg_kind_letter(reg_kind k);

/* Parses a type text "B.LEN" (B one of v s u f a r) at s; the length ends
 * at the first character that is not a digit. Returns the characters read,
 * 0 when s does not start with a type text. */
size_t parse_plain_type(const char *s, simple_type_base *base, int *len);

#endif /* SIMPLE_LIST_NAMES_H */
