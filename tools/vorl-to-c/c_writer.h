/* c_writer.h: the state and the pieces of the C back end vorl-to-c.
 *
 * vorl-to-c turns one VORL file into one C99 translation unit that gcc
 * compiles for a host with the file's pointer size. The program is written
 * in sections that are assembled at the end (c_writer::assemble): helper
 * types and functions made on demand, declarations of the variables,
 * prototypes of the procedures, the procedure bodies, and a constructor that
 * stores the initial data of the variables before main runs.
 *
 * The representation it relies on (docs/vorl-to-c.md gives the whole list):
 * a VORL pointer is an unsigned integer of the pointer size (`vorl_rt_ptr`),
 * so that pointer arithmetic in bytes is integer arithmetic; every load and
 * store goes through a small helper that copies bytes with
 * __builtin_memcpy, so the generated code never depends on the aliasing or
 * alignment rules of C; every array, structure and union is an opaque block
 * of bytes (`vorl_rt_blob_<bytes>_<align>`) reached through addresses;
 * integer arithmetic is done in unsigned types, so wraparound is explicit.
 *
 * Relies on the VORL library (vorl/vorl.h) for reading the file. All
 * faults are reported through `fail` (one line, exit status 1), naming the
 * procedure when there is one.
 */
#ifndef VORL_TO_C_C_WRITER_H
#define VORL_TO_C_C_WRITER_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "vorl/vorl.h"

/* What a VORL type is in the generated C. */
enum c_kind {
    CK_VOID,   /* void */
    CK_SINT,   /* signed integer of 8, 16, 32 or 64 bits */
    CK_UINT,   /* unsigned integer of 8, 16, 32 or 64 bits */
    CK_FLOAT,  /* float, double or long double */
    CK_PTR,    /* a pointer: vorl_rt_ptr, an unsigned integer */
    CK_BLOB,   /* an array, structure or union: a block of bytes */
    CK_FUNC    /* a procedure type; never the type of a value */
};

[[noreturn]] void fail(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

/* How much C text is held in memory before it moves to a temporary file:
 * small beside a large procedure's tree (a string may hold twice its
 * length), large enough that the file is written in few calls. */
const size_t spool_threshold = 1 << 18;

/* Text built in order, such as the statements of one procedure, that moves
 * to a temporary file each time it passes 256 KiB: a procedure of a
 * million statements is not held in memory as C text beside its tree. */
class text_spool {
public:
    text_spool() {}
    ~text_spool();
    text_spool(const text_spool &) = delete;
    text_spool &operator=(const text_spool &) = delete;

    text_spool &operator+=(const std::string &s)
    {
        tail += s;
        if (tail.size() >= threshold) spill();
        return *this;
    }
    /* Calls put(data, size) for the whole text, in order, and leaves the
     * spool empty. */
    template <typename F> void drain(F put);
    /* Whether part of the text is in the file. */
    bool spilled() const { return file != nullptr; }

    static const size_t threshold = spool_threshold;

private:
    std::string tail;     /* the text after what the file holds */
    FILE *file = nullptr; /* owned; null until the first spill */
    void spill();
    /* Rewinds the file and calls put for each chunk of it. */
    void replay_file(void (*put)(const char *, size_t, void *), void *x);
};

template <typename F> void text_spool::drain(F put)
{
    if (file != nullptr) {
        replay_file([](const char *d, size_t n, void *x) { (*static_cast<F *>(x))(d, n); }, &put);
        fclose(file);
        file = nullptr;
    }
    put(tail.data(), tail.size());
    tail.clear();
    tail.shrink_to_fit();
}

/* Names the procedure being translated in every later fault (null: none). */
void set_fail_context(const char *proc_name);

class c_writer {
public:
    explicit c_writer(boolean count);
    ~c_writer();
    c_writer(const c_writer &) = delete;
    c_writer &operator=(const c_writer &) = delete;

    /* Translates the whole file set entry: the global and file tables and
     * every procedure with a body. */
    void translate(file_set_entry *e);
    /* The finished C text, written to fp; failed writes show in ferror(fp). */
    void write_out(FILE *fp);
    /* The same text in memory. */
    std::string assemble();

    /* ---- types (c_types.cc) ---- */
    c_kind kind(type_node *t);
    /* Size in bits of an integer, float or pointer type. */
    int width(type_node *t);
    /* The C spelling of the type of a value of type t. */
    std::string ctype(type_node *t);
    /* The C spelling of an integer type of that width and signedness. */
    static std::string int_ctype(int bits, boolean is_signed);
    /* Alignment of t in bytes, as the target lays it out (at least 1). */
    int align_of(type_node *t);
    /* An alignment of `bits` in bytes; fails (naming `what`) unless it is
     * a power of two bytes, the only alignments C can state. */
    int byte_alignment(long bits, const char *what);
    /* Size of t in bytes; fails for sizes that are not whole bytes. */
    int bytes_of(type_node *t);
    /* The name of the load (or store) helper of values of type t; vol:
     * the object is volatile, so the access must be made as written. */
    std::string load_helper(type_node *t, boolean vol = FALSE);
    std::string store_helper(type_node *t, boolean vol = FALSE);
    std::string volatile_helper(type_node *t, boolean is_load);
    /* Marks a runtime helper (division, remainder, ...) as used. */
    void need_helper(const std::string &name);
    /* "T (*)(A, B, ...)" for a procedure type, for calls through addresses. */
    std::string fptr_type(func_type *ft);
    /* The parameter list "(A, B, ...)" / "(void)" / "()" of a prototype. */
    std::string proto_params(func_type *ft);

    /* ---- names (c_names.cc) ---- */
    /* The C name of a symbol (global, file, hoisted static or local). */
    const std::string &name_of(sym_node *s);
    void name_global(sym_node *s);
    /* " __asm__(\"name\")" for a global whose linker name cannot be its C
     * name (count$, a UTF-8 name, a C keyword), else "". */
    std::string asm_label(sym_node *s);
    /* The GNU attributes that the symbol's annotations carry (weak, alias,
     * section, constructor, destructor; tools/c_annotes.h), each with a
     * leading space. */
    std::string attributes_of(sym_node *s);
    /* The name the linker sees for a symbol of file scope. */
    std::string linker_name_of(sym_node *s);
    std::string unique_file_name(const std::string &base);
    void name_local(sym_node *s, std::set<std::string> &taken);
    void forget_locals();

    /* ---- variables and initial data (c_data.cc) ---- */
    void declare_var(var_sym *v, boolean hoisted);
    void init_var(var_sym *v, var_def *d);

    /* ---- procedures (c_body.cc) ---- */
    void translate_proc(proc_sym *p);
    void declare_proc(proc_sym *p);

    /* A C constant for an immediate read as a value of type t. */
    std::string constant(const immed &v, type_node *t);

private:
    friend class body_writer;
    boolean counting;

    /* Helper types and functions, in the order first needed. */
    std::vector<std::string> helper_order;
    std::map<std::string, std::string> helper_text;
    void add_helper(const std::string &name, const std::string &text);

    /* C names: symbols of file scope live for the whole run; those of the
     * procedure being translated are forgotten after it (its symbols are
     * deleted with its body). */
    std::map<sym_node *, std::string> global_names;
    std::map<sym_node *, std::string> local_names;
    std::set<std::string> file_scope_names;
    /* Globals written under a C name of the back end's: their linker names. */
    std::map<sym_node *, std::string> asm_names;
    std::set<std::string> linker_names;
    /* Weak definitions: the local alias their initial data is stored through. */
    std::map<var_sym *, std::string> own_names;
    file_symtab *file_table = nullptr;  /* of the entry being translated; not owned */

    /* Sections of the output. The bodies come after the helpers and the
     * prototypes that they call for, so finished bodies wait in a temporary
     * file once they pass spool_threshold: the text of a large program is not
     * held in memory beside the procedure being translated. */
    std::string var_decls;
    std::string protos;
    std::string bodies;
    std::string init_code;
    FILE *spool = nullptr;   /* owned; bodies written out so far, or null */
    void spool_bodies();
    /* Writes out whatever bodies are held, however short. */
    void spool_all_bodies();
    /* Appends the text of t to the bodies (through the spool file when t
     * went to a file of its own), emptying t. */
    void append_body(text_spool &t);
    std::string head_text();
    std::string tail_text();

    /* Procedures defined here: the C prototype made from their parameters. */
    std::map<proc_sym *, std::string> defined_protos;
};

/* The number of simple-form instructions the lowering lists for one VORL
 * instruction (c_count.cc). */
unsigned simple_count(instruction *i);

/* A C string literal for the bytes (escaped, in quotes). */
std::string c_string_literal(const std::string &bytes);

#endif /* VORL_TO_C_C_WRITER_H */
