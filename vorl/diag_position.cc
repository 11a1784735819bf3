/* diag_position.cc: where an IR object comes from, for the diagnostics.
 *
 * Finds the source file and line of an object and the procedure it belongs
 * to, announces a procedure ("In function"), and describes a clue for the
 * context lines of -err-context. These are the reporters' only contact with
 * the IR classes: every object leads, through its owners, to a tree node
 * with a "line" annotation or to a file entry with a "source_file_name"
 * annotation. The chains only ever climb towards the file set, so they end.
 */
#include "vorl/misc.h"

#include "vorl/aman.h"
#include "vorl/annote.h"
#include "vorl/fileset.h"
#include "vorl/immed.h"
#include "vorl/instruction.h"
#include "vorl/opcodes.h"
#include "vorl/symbols.h"
#include "vorl/symtab.h"
#include "vorl/trees.h"
#include "vorl/types.h"
#include "vorl/vardef.h"
#include "vorl/vorlobj.h"

/* "line": [unsigned line number][string file name]. A bad annotation is
 * reported without an object: tying it to the object whose position is
 * being looked for would look for that position again, without end. */
static boolean take_line_annote(vorl_object *obj, char **file, unsigned *line)
{
    immed_list *iml = (immed_list *)obj->peek_annote(k_line);
    if (iml == nullptr)
        return FALSE;
    immed_list_e *first = iml->head();
    immed_list_e *second = first != nullptr ? first->next() : nullptr;
    if (second == nullptr || second->next() != nullptr ||
        !first->contents.is_unsigned_int() || !second->contents.is_string())
        error_line(1, nullptr, "bad format in \"line\" annotation");
    *line = first->contents.unsigned_int();
    *file = second->contents.string();
    return TRUE;
}

/* A node that carries a position for itself and the nodes after it: one
 * with a "line" annotation, or a mark instruction with one. */
static boolean take_node_position(tree_node *node, char **file, unsigned *line)
{
    if (take_line_annote(node, file, line))
        return TRUE;
    if (!node->is_instr())
        return FALSE;
    instruction *ins = ((tree_instr *)node)->instr();
    return ins != nullptr && ins->opcode() == io_mrk && take_line_annote(ins, file, line);
}

static void file_entry_position(file_set_entry *fse, char **file)
{
    immed_list *the_immeds = (immed_list *)fse->peek_annote(k_source_file_name);
    if (the_immeds == nullptr)
        return;
    vorl_assert(the_immeds->count() == 1);
    immed value = the_immeds->head()->contents;
    vorl_assert(value.is_string());
    *file = value.string();
}

void find_file_and_line(vorl_object *obj, char **file, unsigned *line)
{
    *file = nullptr;
    *line = 0;
    while (obj != nullptr) {
        switch (obj->object_kind()) {
        case FILE_OBJ:
            file_entry_position((file_set_entry *)obj, file);
            return;
        case TREE_OBJ: {
            tree_node *node = (tree_node *)obj;
            if (take_line_annote(node, file, line))
                return;
            tree_node_list *list = node->parent();
            if (list == nullptr) {
                /* Only a procedure's top node stands outside every list. */
                proc_sym *psym = node->is_proc() ? node->proc() : nullptr;
                obj = psym != nullptr ? psym->file() : nullptr;
                break;
            }
            for (tree_node_list_e *e = node->list_e(); e != nullptr; e = e->prev()) {
                if (take_node_position(e->contents, file, line))
                    return;
            }
            obj = list->parent();
            break;
        }
        case INSTR_OBJ:
            obj = ((instruction *)obj)->owner();
            break;
        case SYMTAB_OBJ: {
            base_symtab *table = (base_symtab *)obj;
            if (table->is_block())
                obj = ((block_symtab *)table)->block();
            else if (table->is_file())
                obj = ((file_symtab *)table)->fse();
            else
                obj = nullptr;
            break;
        }
        case SYM_OBJ:
            obj = ((sym_node *)obj)->parent();
            break;
        case DEF_OBJ:
            obj = ((var_def *)obj)->parent();
            break;
        case TYPE_OBJ:
            obj = ((type_node *)obj)->parent();
            break;
        default:
            return;
        }
    }
}

char *source_file_name(vorl_object *obj)
{
    char *file;
    unsigned line;
    find_file_and_line(obj, &file, &line);
    return file;
}

int source_line_num(vorl_object *obj)
{
    char *file;
    unsigned line;
    find_file_and_line(obj, &file, &line);
    return (int)line;
}

static proc_sym *table_proc(base_symtab *table)
{
    if (table == nullptr || !table->is_block())
        return nullptr;
    tree_block *blk = ((block_symtab *)table)->block();
    return blk != nullptr ? blk->proc() : nullptr;
}

proc_sym *find_enclosing_proc(vorl_object *obj)
{
    if (obj == nullptr)
        return nullptr;
    switch (obj->object_kind()) {
    case TREE_OBJ:
        return ((tree_node *)obj)->proc();
    case INSTR_OBJ: {
        tree_node *owner = ((instruction *)obj)->owner();
        return owner != nullptr ? owner->proc() : nullptr;
    }
    case SYMTAB_OBJ:
        return table_proc((base_symtab *)obj);
    case SYM_OBJ:
        return table_proc(((sym_node *)obj)->parent());
    case DEF_OBJ:
        return table_proc(((var_def *)obj)->parent());
    case TYPE_OBJ:
        return table_proc(((type_node *)obj)->parent());
    default:
        return nullptr;
    }
}

void announce_proc(proc_sym *p)
{
    if (p == nullptr || p->name() == nullptr)
        return;
    char *file = source_file_name(p);
    if (file != nullptr)
        fprintf(stderr, "%s: ", file);
    fprintf(stderr, "In function `%s':\n", p->name());
}

/* Names in descriptions may be missing on half-built objects. */
static const char *shown_name(const char *name)
{
    return name != nullptr ? name : "(null)";
}

static void describe_file(FILE *fp, file_set_entry *fse)
{
    fputs("file", fp);
    const char *in = fse->in_name();
    const char *out = fse->out_name();
    if (in == nullptr && out == nullptr)
        return;
    fputs(" ", fp);
    if (in != nullptr)
        fprintf(fp, "\"%s\"", in);
    if (in != nullptr && out != nullptr)
        fputs("/", fp);
    if (out != nullptr)
        fprintf(fp, "\"%s\"", out);
}

static void describe_tree(FILE *fp, tree_node *node)
{
    switch (node->kind()) {
    case TREE_INSTR:
        fputs("tree_instr", fp);
        break;
    case TREE_LOOP:
        fputs("tree_loop", fp);
        break;
    case TREE_FOR: {
        var_sym *index = ((tree_for *)node)->index();
        fprintf(fp, "tree_for on `%s'", shown_name(index != nullptr ? index->name() : nullptr));
        break;
    }
    case TREE_IF:
        fputs("tree_if", fp);
        break;
    case TREE_BLOCK:
        fputs("tree_block", fp);
        break;
    }
    fprintf(fp, " #%u", node->number());
}

static void describe_symtab(FILE *fp, base_symtab *table)
{
    static const char *const kinds[] = {"inter-file global", "file", "procedure", "block"};
    fprintf(fp, "%s symbol table `%s'", kinds[table->kind()], shown_name(table->name()));
}

static void describe_sym(FILE *fp, sym_node *sym)
{
    static const char *const kinds[] = {"procedure", "label", "variable"};
    fprintf(fp, "%s symbol `%s'", kinds[sym->kind()], shown_name(sym->name()));
}

static void describe_type(FILE *fp, type_node *type)
{
    static const char *const operators[] = {
        "integer", "floating-point", "void",     "pointer",  "array",
        "function", "group",         "struct",   "union",    "enum",
        "constant", "volatile",      "call-by-reference", "null modifier"};
    unsigned op = (unsigned)type->op();
    if (op >= sizeof(operators) / sizeof(operators[0]))
        vorl_fail_message(("describe_clue - invalid type operator %u", op));
    fprintf(fp, "%s type #%u (", operators[op], type->type_id());
    type->print_abbrev(fp);
    fputs(")", fp);
}

void describe_clue(FILE *fp, clue_data *clue)
{
    if (clue->is_annote) {
        fprintf(fp, "annotation \"%s\"", shown_name(clue->u.the_annote->name()));
        return;
    }
    vorl_object *obj = clue->u.the_object;
    switch (obj->object_kind()) {
    case FILE_OBJ:
        describe_file(fp, (file_set_entry *)obj);
        break;
    case TREE_OBJ:
        describe_tree(fp, (tree_node *)obj);
        break;
    case INSTR_OBJ: {
        instruction *ins = (instruction *)obj;
        fprintf(fp, "%s instruction #%u", if_ops_name(ins->opcode()), ins->number());
        break;
    }
    case SYMTAB_OBJ:
        describe_symtab(fp, (base_symtab *)obj);
        break;
    case SYM_OBJ:
        describe_sym(fp, (sym_node *)obj);
        break;
    case DEF_OBJ: {
        var_sym *var = ((var_def *)obj)->variable();
        fprintf(fp, "var_def for variable `%s'", shown_name(var != nullptr ? var->name() : nullptr));
        break;
    }
    case TYPE_OBJ:
        describe_type(fp, (type_node *)obj);
        break;
    }
}
