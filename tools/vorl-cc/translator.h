/* translator.h: the state and the operations of one translation of a C file
 * into a VORL program.
 *
 * Clang has parsed and checked the file: every implicit conversion, every
 * usual arithmetic conversion and every record layout is explicit in the
 * typed syntax tree, and constant expressions can be folded. The
 * translator walks that tree and builds, through the library, the symbol
 * tables (types, procedure and variable symbols, variable definitions with
 * their initial data) and one flat instruction list per procedure, which it
 * writes through the file set as soon as the procedure is complete.
 *
 * The work is split by concern over the sources of this folder: types.cc
 * (types and the target machine), decls.cc (symbols, procedures, locals),
 * init_data.cc (initial data of variables with storage), code.cc (emitting
 * instructions, constants and temporaries), stmts.cc (statements and control
 * flow) and exprs.cc (expressions). translator.cc holds the unit-level walk
 * and the refusal of unsupported constructs.
 *
 * Relies on clang's AST and on the library (vorl/vorl.h); the library must be
 * initialised and the file set must hold the output entry. Every VORL type
 * the translator makes lives in the global symbol table, so that it is
 * visible from every scope that refers to it. A construct the translator
 * does not support ends the run through `unsupported` (exit status 1).
 */
#ifndef VORL_CC_TRANSLATOR_H
#define VORL_CC_TRANSLATOR_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "clang/AST/ASTContext.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/Hashing.h"
#include "clang/AST/Decl.h"
#include "clang/AST/Expr.h"
#include "clang/AST/Stmt.h"
#include "clang/Basic/SourceLocation.h"

#include "vorl/vorl.h"

namespace vorl_cc {

/* Keys of the memo maps: AST node addresses. The default pointer hash
 * keeps the address bits almost as they are, and the nodes of one function,
 * allocated close together by clang's bump allocator, then crowd into a few
 * runs of the table that take thousands of probes; a multiplicative mix
 * spreads them. */
template <typename T> struct mixed_ptr_info : llvm::DenseMapInfo<const T *> {
    static unsigned getHashValue(const T *p)
    {
        uint64_t v = reinterpret_cast<uintptr_t>(p) * 0x9E3779B97F4A7C15ull;
        return static_cast<unsigned>(v >> 32);
    }
};
template <typename K, typename V>
using node_memo = llvm::DenseMap<const K *, V, mixed_ptr_info<K>>;

/* The name the linker sees: the assembler name (int f(void) __asm__("g"))
 * when a declaration has one, else the C name (attributes.cc). */
std::string linker_name(const clang::NamedDecl *d);

/* "file.c:12: unsupported: what" on standard error, exit status 1. The
 * driver's exit handler removes the unfinished output file. */
[[noreturn]] void unsupported(const clang::SourceManager &sm,
                              clang::SourceLocation loc, const std::string &what);

/* Where a value of an lvalue expression lives: a variable reached by name
 * (scalars of any kind, and whole aggregates), or memory at an address. */
struct lvalue {
    enum kind_t { VAR, MEM } kind = VAR;
    var_sym *var = nullptr;  /* VAR: the variable (its table owns it) */
    operand addr;            /* MEM: the address, a value not yet used */
    clang::QualType type;    /* the C type of the object */
};

/* An integer immediate of any 64-bit value: an ordinary integer when it
 * fits 32 bits, else its decimal text (an extended integer). */
immed int_immed(int64_t v);
immed uint_immed(uint64_t v);
/* A floating immediate for a type of `bits` bits: a double up to 64 bits,
 * decimal text (an extended float) for the wider long double. */
immed float_immed(const llvm::APFloat &f, int bits);

/* One piece of initial data: `size` bits at `offset` bits from the start of
 * the variable, holding `value` (an integer, floating or symbol-address
 * immediate); or, when `run` is not empty, the run of bytes `run` (bytes
 * of a string literal, held by clang's AST) from `offset` on, whose bytes
 * are signed values when `run_signed`. */
struct data_item {
    int64_t offset;
    int size;
    immed value;
    llvm::StringRef run = llvm::StringRef();
    bool run_signed = false;
};

class translator;

/* Where an expression begins, found only when something asks: the walk
 * passes it to every node it translates, but only a refusal (of a type, of
 * pointer arithmetic) reads it, and finding it descends the node's first
 * operands. A plain location converts to one that is already known. */
class site {
    mutable translator *tr = nullptr;   /* set while loc is still to be found */
    const clang::Stmt *s = nullptr;
    mutable clang::SourceLocation loc;

public:
    site(clang::SourceLocation l) : loc(l) {}
    site(translator &t, const clang::Stmt *st) : tr(&t), s(st) {}
    operator clang::SourceLocation() const;
};

/* One part of an initialiser: the object at `offset` bits of type `type`
 * gets the value of `init`. */
struct init_part {
    int64_t offset;
    clang::QualType type;
    const clang::Expr *init;
};

/* A label made only when something jumps to it, and placed only then. */
struct lazy_label {
    translator &tr;
    label_sym *l = nullptr;
    explicit lazy_label(translator &t) : tr(t) {}
    label_sym *get();
    void place();
};

class translator {
public:
    translator(clang::ASTContext &ctx, file_set_entry *out);
    translator(const translator &) = delete;
    translator &operator=(const translator &) = delete;

    /* Translates the whole unit and writes every procedure body; the
     * caller finishes the file by deleting the file set. */
    void translate_unit();

    /* ---- refusals (translator.cc) ---- */
    [[noreturn]] void refuse(clang::SourceLocation loc, const std::string &what);
    [[noreturn]] void refuse(const clang::Stmt *s, const std::string &what)
    {
        refuse(s->getBeginLoc(), what);
    }
    [[noreturn]] void refuse(const clang::Decl *d, const std::string &what)
    {
        refuse(d->getLocation(), what);
    }

    /* ---- the target and types (types.cc) ---- */
    /* Fills `target` from clang's target description and makes the
     * predefined types again for it. */
    void set_target();
    /* The VORL type of a C type, qualifiers (const, volatile) included as
     * modifiers; installed in the global table, made once per C type. */
    type_node *vtype(clang::QualType t, site where);
    /* The same without the outer qualifiers: the type of a value. */
    type_node *value_type(clang::QualType t, site where);
    type_node *pointer_to(type_node *t);
    type_node *int_type(int bits, bool is_signed);
    /* Size of a C type in bits (0 for incomplete types and functions). */
    int64_t bits_of(clang::QualType t);
    /* The element size in bytes that pointer arithmetic on a pointer to
     * this type scales by (1 for void and functions, as GNU C does). */
    int64_t pointee_bytes(clang::QualType pointer, site where);

    /* ---- symbols (decls.cc) ---- */
    proc_sym *proc_for(const clang::FunctionDecl *fd);
    /* The library function that a builtin such as __builtin_memcpy
     * stands for (memcpy), shared with its ordinary declaration. */
    proc_sym *library_proc(const clang::FunctionDecl *builtin);
    /* The variable of a declaration: a global, a file or procedure static,
     * a local or a parameter, made on first use. */
    var_sym *var_for(const clang::VarDecl *vd);
    /* The C attributes of a declaration that change what the program does,
     * as annotations on its symbol; refuses those that cannot be carried
     * (attributes.cc). */
    void carry_attributes(sym_node *s, const clang::NamedDecl *d);
    /* The unnamed static array that holds a string literal's characters. */
    var_sym *string_var(const clang::StringLiteral *s);
    /* An unnamed file-scope array of unsigned char holding the bytes
     * (the bits of a constant that no immediate holds). */
    var_sym *bytes_var(const std::vector<uint8_t> &bytes, clang::SourceLocation where);
    /* A file-level variable for a compound literal at file scope. */
    var_sym *literal_var(const clang::CompoundLiteralExpr *e);

    /* ---- initial data (init_data.cc) ---- */
    /* The data of a constant value of type t at `offset` bits, appended to
     * items; false when the value cannot be written as data. */
    bool data_of(const clang::APValue &v, clang::QualType t, int64_t offset,
                 std::vector<data_item> &items, clang::SourceLocation where);
    /* Attaches the items as "fill"/"repeat_init"/"multi_init"/"bytes_init"
     * annotations to the definition; size is the variable's size in bits. */
    void attach_data(var_def *def, std::vector<data_item> &items, int64_t size);
    /* The characters of a string literal that fill the first n elements
     * (of type elem) of an array at `offset` bits, appended to items: 64
     * bytes or more as one run item of their bytes, fewer as one item per
     * character (zero characters too when keep_zeros). */
    void string_data(const clang::StringLiteral *s, clang::QualType elem, uint64_t n,
                     int64_t offset, bool keep_zeros, std::vector<data_item> &items);
    /* The parts of an initialiser (a list in clang's semantic form, with
     * designators resolved), in order; parts left implicitly zero are not
     * listed but set zeros. */
    void split_init(clang::QualType t, const clang::Expr *init, int64_t offset,
                    std::vector<init_part> &parts, bool &zeros);
    /* The data of a part whose value is a constant; false otherwise. */
    bool constant_part(const init_part &p, std::vector<data_item> &items);
    /* The constant initial data of a variable with storage. */
    void define_static_data(var_sym *v, const clang::VarDecl *vd);

    /* ---- emitting code (code.cc) ---- */
    instruction *emit(instruction *i);
    operand emit_value(instruction *i) { emit(i); return operand(i); }
    operand int_const(type_node *t, int64_t v);
    operand float_const(type_node *t, const llvm::APFloat &f);
    operand zero_of(type_node *t);
    operand address_of_sym(sym_node *s);
    /* A new local variable for a value held across control flow or read
     * twice; named "__t<n>", unique in the procedure's scope chain. */
    var_sym *new_temp(type_node *t);
    /* v held in a temporary: a pending instruction gets the temporary as
     * its destination, anything else is copied into it. */
    operand to_temp(operand v, type_node *t);
    operand load(const lvalue &lv);
    void store(const lvalue &lv, operand v);
    /* v written to variable x: a pending instruction writes x directly. */
    void assign_var(var_sym *x, operand v);
    label_sym *new_label();
    void place_label(label_sym *l);
    void jump(label_sym *l);
    void branch(bool when, operand cond, label_sym *l);
    void mark_line(clang::SourceLocation loc);
    /* The last line mark_line asked clang for, or counted: where it was in
     * which file buffer, its line and its interned file name. */
    struct line_answer {
        bool known = false;
        clang::FileID fid;
        const char *text = nullptr;
        unsigned size = 0;
        bool has_cr = false;        /* some line of the buffer ends with '\r' */
        unsigned offset = 0;
        unsigned line = 0;
        const char *file = nullptr;
    };
    line_answer last_line;
    bool line_from_last(clang::SourceLocation at, unsigned &line);
    void mark_line(const clang::Stmt *s) { mark_line(s->getBeginLoc()); }
    /* Checks the flat list of the current procedure: each value is used by
     * a later node before anything that ends an expression comes between. */
    void check_flat_list();

    /* ---- statements (stmts.cc) ---- */
    void define_function(const clang::FunctionDecl *fd);
    void stmt(const clang::Stmt *s);
    void local_decl(const clang::VarDecl *vd);
    void switch_stmt(const clang::SwitchStmt *s);
    /* Runtime initialisation of the variable lv from an initialiser. */
    void init_object(const lvalue &lv, const clang::Expr *init);

    /* ---- expressions (exprs.cc) ---- */
    /* The value of e, or a null operand when want is false and nothing
     * is left over. */
    operand expr(const clang::Expr *e, bool want = true);
    /* e evaluated for its side effects only. */
    void discard(const clang::Expr *e);
    /* A value that is not used: a pending instruction other than a call
     * gets a temporary as its destination. */
    void drop(operand v);
    lvalue lval(const clang::Expr *e);
    /* The address of an object; escapes marks a named variable as
     * address-taken (its address leaves the expression). */
    operand address(const lvalue &lv, bool escapes);
    /* Jumps to target when e's truth equals when; falls through else. */
    void cond_branch(const clang::Expr *e, bool when, label_sym *target);
    void cond_branch(const clang::Expr *e, bool when, lazy_label &target);
    /* e puts into the list something that a value computed before it may
     * not wait across: the end of an expression (a store, an assignment, a
     * branch) or a call. */
    bool breaks_values(const clang::Expr *e);
    /* e has side effects (calls, stores, volatile reads). */
    bool has_effects(const clang::Expr *e);
    /* e may fold to a constant: no side effects, and it reads no variable
     * but const ones (clang decides whether it does fold). */
    bool may_fold(const clang::Expr *e);
    /* Where s begins in the source, as clang's getBeginLoc says, found in
     * constant time for the links of a long chain of operators. */
    clang::SourceLocation begin_loc(const clang::Stmt *s);
    /* The three above as bits (exprs.cc). */
    uint8_t properties(const clang::Expr *e);
    /* A pending value held in a temporary. */
    operand hold(operand v);
    /* The values of two operands whose order of evaluation C leaves open:
     * one that breaks values goes first; when both do, the first is held. */
    std::pair<operand, operand> eval_two(const clang::Expr *ea, const std::function<operand()> &ga,
                                         const clang::Expr *eb, const std::function<operand()> &gb);
    operand convert(operand v, clang::QualType from, clang::QualType to, site where);

    clang::ASTContext &ctx;
    const clang::SourceManager &sm;
    file_set_entry *fse;
    global_symtab *globals;
    file_symtab *file;

private:
    /* Types (types.cc). */
    node_memo<void, type_node *> type_cache;
    void *last_vtype_key = nullptr;    /* the QualType last asked of vtype */
    type_node *last_vtype = nullptr;   /* and its answer */
    node_memo<type_node, type_node *> pointer_types;  /* pointee -> its pointer type */
    std::unordered_map<int, type_node *> int_types;   /* bits * 2 + signed */
    unsigned anon_counter = 0;
    type_node *make_type(clang::QualType t, clang::SourceLocation where);
    type_node *array_of(const clang::ArrayType *at, clang::SourceLocation where);
    type_node *record_type(const clang::RecordType *rt, clang::SourceLocation where);
    type_node *enum_type_of(const clang::EnumType *et, clang::SourceLocation where);
    type_node *function_type(const clang::FunctionType *ft, clang::SourceLocation where);

    /* Symbols (decls.cc). */
    node_memo<clang::Decl, sym_node *> syms;
    /* String literals made arrays, by their C type and their bytes (which
     * clang's AST holds for the whole unit: a long literal is not copied). */
    using string_key = std::pair<std::string, llvm::StringRef>;
    struct string_key_hash {
        size_t operator()(const string_key &k) const { return llvm::hash_combine(k.first, k.second); }
    };
    std::unordered_map<string_key, var_sym *, string_key_hash> strings;
    /* Memos of the three predicates on expressions and of begin_loc. They
     * only save work, so they are emptied at each function: kept for the
     * whole file they grew with it, for no later use. */
    node_memo<clang::Expr, uint8_t> props_memo;
    node_memo<clang::Stmt, clang::SourceLocation> begin_memo;
    static const unsigned memo_limit = 1u << 16;
    void clear_memos();
    /* The properties of the function's own nodes, which clang allocates
     * in order between its declaration and its body: a byte for each 8
     * bytes of that span (no two nodes share one), 0 while unknown, else
     * the bits with props_known set. A node elsewhere, or a span too long
     * to be worth its table, is remembered in props_memo. */
    uintptr_t props_lo = 0, props_hi = 0;
    std::vector<uint8_t> props_span;
    void set_props_span(const clang::FunctionDecl *fd);
    uint8_t *props_slot(const clang::Expr *x)
    {
        uintptr_t a = reinterpret_cast<uintptr_t>(x);
        return a - props_lo < props_hi - props_lo ? &props_span[(a - props_lo) >> 3] : nullptr;
    }
    std::unordered_map<const clang::CompoundLiteralExpr *, var_sym *> literals;
    void declare_file_scope(const clang::Decl *d);
    var_sym *local_var(const clang::VarDecl *vd);
    std::string unique_local_name(const std::string &base);
    std::unordered_map<std::string, unsigned> file_next_suffix;
    bool name_taken(const char *name);

public:
    /* The procedure being built (stmts.cc). */
    struct proc_state {
        proc_sym *psym = nullptr;
        proc_symtab *table = nullptr;
        tree_node_list *body = nullptr;
        const clang::FunctionDecl *decl = nullptr;
        std::vector<lazy_label *> breaks, continues;
        std::unordered_map<const clang::LabelDecl *, label_sym *> user_labels;
        std::unordered_map<const clang::SwitchCase *, label_sym *> cases;
        unsigned temps = 0;
        /* For each base name: the suffix unique_local_name tries next. */
        std::unordered_map<std::string, unsigned> next_suffix;
        unsigned line = 0;          /* line of the last mark */
        const char *line_file = nullptr;   /* its file, interned */
        const char *last_file = nullptr;   /* the last file name interned */
    };
    proc_state cur;
};

/* The builtins that count and move bits (bits.cc): true and the value in
 * out when c calls one of them by name. */
bool bit_builtin(translator &tr, const clang::CallExpr *c, llvm::StringRef name, operand &out);
/* The floating-point classification builtins (fp_classify.cc), likewise. */
bool fp_builtin(translator &tr, const clang::CallExpr *c, llvm::StringRef name, operand &out);
/* powi and nans, which no C library exports (float_builtins.cc), likewise. */
bool float_builtin(translator &tr, const clang::CallExpr *c, llvm::StringRef name, operand &out);
/* The checked-arithmetic builtins (overflow.cc), likewise. */
bool overflow_builtin(translator &tr, const clang::CallExpr *c, llvm::StringRef name, operand &out);

}  // namespace vorl_cc

#endif  // VORL_CC_TRANSLATOR_H
