/* c_annotes.h: the annotations on symbols that carry C attributes which
 * change what a program does, from vorl-cc (which adds them) through any
 * pass (which keeps annotations it does not know) to vorl-to-c (which
 * writes each back as the attribute).
 *
 *   name            on                    data
 *   "c_weak"        procedure, variable   none: a weak symbol (an undefined
 *                                         one has the address 0)
 *   "c_alias"       procedure, variable   one string: the name of the
 *                                         procedure or variable (of the global
 *                                         or the file table) that this one
 *                                         names again
 *   "c_section"     procedure, variable   one string: the section it goes to
 *   "c_constructor" procedure             none, or an integer priority: it
 *   "c_destructor"                        runs before main / after exit
 *   "c_align"       local variable        one integer: the alignment in bits
 *                                         of its storage, above what its
 *                                         type asks (_Alignas(64) char c;)
 *
 * register_c_annotes registers the names for output (a reader of the file
 * keeps them as it keeps any name it does not know) and interns them, so
 * that names read back compare equal by pointer.
 */
#ifndef VORL_TOOLS_C_ANNOTES_H
#define VORL_TOOLS_C_ANNOTES_H

#include "vorl/vorl.h"

struct c_annote_names {
    char *weak = nullptr;
    char *alias = nullptr;
    char *section = nullptr;
    char *constructor = nullptr;
    char *destructor = nullptr;
    char *align = nullptr;
};

/* The interned names; valid after register_c_annotes. */
inline c_annote_names c_annotes;

inline void register_c_annotes()
{
    const struct {
        char **global;
        const char *text;
    } table[] = {
        {&c_annotes.weak, "c_weak"},
        {&c_annotes.alias, "c_alias"},
        {&c_annotes.section, "c_section"},
        {&c_annotes.constructor, "c_constructor"},
        {&c_annotes.destructor, "c_destructor"},
        {&c_annotes.align, "c_align"},
    };
    for (const auto &e : table) {
        *e.global = lexicon->enter(e.text)->sp;
        if (lookup_annote(*e.global) == nullptr) register_annote(new annote_def(*e.global, TRUE));
    }
}

#endif /* VORL_TOOLS_C_ANNOTES_H */
