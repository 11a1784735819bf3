/* fileset.h: the set of VORL files a program works on, and their layout.
 *
 * A `file_set` holds one entry per input/output pair, the global symbol
 * table shared by every entry, and counts the streams it keeps open so that
 * a program may work on more files than the host lets it keep open: when
 * the limit is reached another entry's stream is closed, and it reopens at
 * its saved position the next time it is used.
 *
 * A file, in order: the header (32 bytes from this writer); the pointer
 * record (a mark carrying "!file_symtab_ptr!" with the offset of the global
 * table record, -1 until the file is finished; 53 bytes); one `tree_proc`
 * record per procedure; the global and then the file symbol table records;
 * the annotation record (one mark with the entry's annotations: history,
 * version history, procedure offsets, machine parameters, file number); an
 * end mark of four zero bytes.
 *
 * An input entry is read eagerly up to its tables, machine parameters and
 * procedure offsets; bodies stay on disk until `proc_sym::read_proc` asks
 * for them (`read_proc_body`). An output entry is finished when it is
 * destroyed, which the file set's destructor does for every entry.
 *
 * Relies on the streams, the symbol tables, the trees and the machine
 * parameters (`target`, machine_dependent.h). Faults in input files end in
 * `error_line(1, ...)` naming the file; internal faults are assertions.
 */
#ifndef VORL_FILESET_H
#define VORL_FILESET_H

#include "vorl/misc.h"
#include "vorl/dlist.h"
#include "vorl/vorlobj.h"
#include "vorl/machine_dependent.h"

class file_set;
class file_set_entry;
class base_stream;
class in_stream;
class out_stream;
class base_symtab;
class global_symtab;
class file_symtab;
class sym_node_list_iter;
class proc_sym;
class tree_proc;
class immed_list;

DECLARE_DLIST_CLASS(file_set_entry_list, file_set_entry *);

/* The one file set; null until created. */
extern file_set *fileset;
/* Skips comparing a later input's global table with the shared one. */
extern boolean disable_global_symtab_check;
/* The scope from which every symbol and type reference being written must
 * be visible: the file table while file-level records are written, a
 * block's table while its tree record is written, null otherwise. */
extern base_symtab *write_scope;

/*
 * file_set_entry: one input file, one output file, or a pair.
 */
class file_set_entry : public vorl_object {
    friend class file_set;

private:
    file_set *par;                        /* the owning set; not owned */
    in_stream *is;                        /* owned, or null */
    out_stream *os;                       /* owned, or null */
    file_symtab *table;                   /* owned; child of the globals */
    int symtab_ptr_loc;                   /* offset of the pointer record */
    sym_node_list_iter *global_proc_iter; /* owned */
    sym_node_list_iter *static_proc_iter; /* owned */
    int the_id;                           /* file number; 0 = none */
    /* The set's first global table, replaced by the first input's: kept
     * (owned) until the predefined types are made again in the new one. */
    global_symtab *replaced_globs;

    void fill_table();
    void get_contents();
    void write_table();
    void check_globals(global_symtab *newglobs);
    /* Machine parameters from the annotation record: the integer at
     * position `first` of il, stored for the first input, compared for
     * later ones. */
    void take_param(char *name, immed_list *il, int first, int *field);
    void single_param(char *name, int *field);
    void indexed_params(char *name, int *fields);
    /* Fatal error about this entry's input file. */
    [[noreturn]] void input_error(const char *fmt, ...)
        __attribute__((format(printf, 2, 3)));

public:
    file_set_entry(file_set *fset, const char *inn, const char *outn);
    /* Closes the input, finishes the output, drops the file table. */
    ~file_set_entry();
    file_set_entry(const file_set_entry &) = delete;
    file_set_entry &operator=(const file_set_entry &) = delete;

    object_kinds object_kind() override { return FILE_OBJ; }

    file_set *parent() const { return par; }
    file_symtab *symtab() const { return table; }
    int file_id() const { return the_id; }
    void set_file_id(int n) { the_id = n; }
    void set_symtab(file_symtab *t) { table = t; }

    /* The input's name, or the output's when there is no input. */
    const char *name();
    const char *in_name();    /* null without input */
    const char *out_name();   /* null without output */

    void add_outfile(const char *outn);

    /* Procedures of this file: the file table's, then the global table's
     * procedures whose file is this entry; null at the end. */
    void reset_proc_iter();
    proc_sym *next_proc();

    /* Body I/O for proc_sym::read_proc / write_proc.
     * read_proc_body: opens the input, seeks to pos (checked against the
     * file's end) and reads the tree_proc record of psym.
     * write_proc_body: opens the output, flushes the string cache, writes
     * the tree record at the current end and returns its offset. It does
     * not append the "!proc_in_file!" annotation; write_proc does. */
    tree_proc *read_proc_body(proc_sym *psym, int pos);
    int write_proc_body(tree_proc *body);
};

/*
 * file_set: the entries, the shared global table and the open-file count.
 */
class file_set {
    friend class file_set_entry;

private:
    file_set_entry_list *files;       /* owned, with the entries */
    file_set_entry_list_iter *iter;   /* owned */
    global_symtab *globs;             /* owned */
    int open_max;                     /* most streams open at once */
    int open_cnt;                     /* streams open through this set */
    boolean read_a_file;              /* first input's tables taken over */

    void close_other_file(file_set_entry *fse);

public:
    file_set();
    /* Deletes every entry in order (finishing their outputs). */
    ~file_set();
    file_set(const file_set &) = delete;
    file_set &operator=(const file_set &) = delete;

    global_symtab *globals() const { return globs; }
    file_set_entry_list *file_list() const { return files; }

    /* Either name may be null, not both. */
    file_set_entry *add_file(const char *in, const char *out);
    void reset_iter();
    file_set_entry *next_file();
    file_set_entry *find_by_num(int n);

    int get_max_open_files() const { return open_max; }
    void set_max_open_files(int n);

    /* The only way entries' streams are opened and closed. */
    void open_stream(base_stream *s, file_set_entry *fse);
    void close_stream(base_stream *s);
};

#endif /* VORL_FILESET_H */
