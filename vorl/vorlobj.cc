/* vorlobj.cc: the annotation operations shared by every IR object.
 *
 * Lookups are linear scans comparing interned name pointers; objects carry
 * few annotations, and the scan keeps the list in its written order.
 *
 * The compact "line" annotation. Nearly every mark read from a file carries
 * exactly one annotation, "line" [int line][string file], which as a list
 * costs the list, its record, the annotation, the immediate list and two
 * immediate records: some two hundred bytes for each statement. Held in the
 * object's own word it costs nothing. The operations that only look
 * (printing, writing, counting, peeking at other names) answer from the
 * word; whatever hands out the list or the data, or changes them, first
 * builds the very list that was read, so callers see no difference. "line"
 * is registered once, flat, when the library starts, and a registration is
 * never taken back, so the compact form never outlives the meaning it
 * stands for.
 *
 * A lone annotation of one int under a name registered flat (the register
 * number the raising puts on each instruction that defines a temporary,
 * as written and read back) is held the same way: the int in the high 32
 * bits, the index of the name in a table of names seen. Bit 1 tells the
 * two kinds apart.
 */
#include "vorl/vorlobj.h"

#include <unordered_map>
#include <vector>

#include "vorl/aman.h"
#include "vorl/immed.h"
#include "vorl/instruction.h"
#include "vorl/vorlstreams.h"

namespace {

/* The file names of compact line annotations, each once, by index. The
 * names are interned and live as long as the lexicon; the table is made on
 * first use and kept to the end. */
std::vector<char *> *line_files = nullptr;
std::unordered_map<char *, uintptr_t> *line_file_index = nullptr;
char *last_line_file = nullptr;
uintptr_t last_line_index = 0;

const uintptr_t max_compact_index = 0x3fffffff;
const uintptr_t compact_int_bit = 2;

uintptr_t line_file_number(char *file)
{
    if (file == last_line_file && line_files != nullptr)
        return last_line_index;
    if (line_files == nullptr) {
        line_files = new std::vector<char *>;
        line_file_index = new std::unordered_map<char *, uintptr_t>;
    }
    auto found = line_file_index->find(file);
    uintptr_t n;
    if (found != line_file_index->end()) {
        n = found->second;
    } else {
        n = line_files->size();
        line_files->push_back(file);
        (*line_file_index)[file] = n;
    }
    last_line_file = file;
    last_line_index = n;
    return n;
}

/* The names of compact one-int annotations, each once: a handful, so a
 * scan finds them. */
std::vector<char *> *int_names = nullptr;

uintptr_t int_name_number(char *name)
{
    if (int_names == nullptr)
        int_names = new std::vector<char *>;
    for (size_t n = 0; n < int_names->size(); n++) {
        if ((*int_names)[n] == name)
            return n;
    }
    int_names->push_back(name);
    return int_names->size() - 1;
}

boolean is_compact_int(uintptr_t bits)
{
    return (bits & compact_int_bit) != 0;
}

int compact_value(uintptr_t bits)
{
    return (int)(uint32_t)((uint64_t)bits >> 32);
}

uintptr_t compact_index(uintptr_t bits)
{
    return (bits >> 2) & max_compact_index;
}

char *compact_name(uintptr_t bits)
{
    return is_compact_int(bits) ? (*int_names)[compact_index(bits)] : k_line;
}

immed compact_file(uintptr_t bits)
{
    immed_dataonly d;
    d.knd = im_string;
    d.yoff = 0;
    d.v.sval = (*line_files)[compact_index(bits)];
    return immed(d);
}

/* The immediates the word stands for: the int, then for a line the file. */
immed_list *compact_immeds(uintptr_t bits)
{
    if (is_compact_int(bits))
        return new immed_list(immed(compact_value(bits)));
    return new immed_list(immed(compact_value(bits)), compact_file(bits));
}

} // namespace

vorl_object::~vorl_object()
{
    delete list();
}

void vorl_object::expand()
{
    uintptr_t bits = anl;
    anl = 0;
    annote_list *l = new annote_list;
    l->append(new annote(compact_name(bits), compact_immeds(bits)));
    anl = reinterpret_cast<uintptr_t>(l);
}

boolean vorl_object::set_compact(int line, char *file)
{
    if (sizeof(uintptr_t) < sizeof(uint64_t))
        return FALSE; /* no room for the line beside the file */
    uintptr_t n = line_file_number(file);
    if (n > max_compact_index)
        return FALSE;
    anl = (uintptr_t)((uint64_t)(uint32_t)line << 32) | (n << 2) | 1;
    return TRUE;
}

boolean vorl_object::set_compact_int(char *name, int value)
{
    if (sizeof(uintptr_t) < sizeof(uint64_t))
        return FALSE;
    annote_def *def = lookup_annote(name);
    if (def == nullptr || def->is_structured())
        return FALSE; /* its data would not be an immediate list */
    uintptr_t n = int_name_number(name);
    if (n > max_compact_index)
        return FALSE;
    anl = (uintptr_t)((uint64_t)(uint32_t)value << 32) | (n << 2) | compact_int_bit | 1;
    return TRUE;
}

void vorl_object::read_lone_annote(in_stream *is, base_symtab *syms)
{
    char *name;
    int value;
    char *file;
    annote *an = annote::read_unless_compact(is, syms, &name, &value, &file);
    if (an == nullptr && anl == 0 &&
        (file != nullptr ? set_compact(value, file) : set_compact_int(name, value)))
        return;
    if (an == nullptr) {
        immed_list *data = new immed_list(immed(value));
        if (file != nullptr) {
            immed_dataonly f;
            f.knd = im_string;
            f.yoff = 0;
            f.v.sval = file;
            data->append(immed(f));
        }
        an = new annote(name, data);
    }
    annotes()->append(an);
}

boolean vorl_object::write_compact_annotes(out_stream *os)
{
    if (!is_compact())
        return FALSE;
    char *name = compact_name(anl);
    annote_def *def = lookup_annote(name);
    if ((def == nullptr) || !def->output()) {
        os->write_int(0);
        return TRUE;
    }
    os->write_int(1);
    os->write_cached(name);
    boolean is_int = is_compact_int(anl);
    os->write_int(is_int ? 1 : 2);
    immed(compact_value(anl)).write(os);
    if (!is_int)
        compact_file(anl).write(os);
    return TRUE;
}

void vorl_object::append_int_annote(char *name, int value)
{
    if (anl == 0 && set_compact_int(name, value))
        return;
    append_annote(name, new immed_list(immed(value)));
}

void vorl_object::append_line_annote(int line, char *file)
{
    if (anl == 0 && set_compact(line, file))
        return;
    append_annote(k_line, new immed_list(immed(line), immed(file)));
}

int vorl_object::peek_compact_immeds(const char *name, immed *values)
{
    if (!is_compact() || name != compact_name(anl))
        return 0;
    values[0] = immed(compact_value(anl));
    if (is_compact_int(anl))
        return 1;
    values[1] = compact_file(anl);
    return 2;
}

boolean vorl_object::has_annote(const char *name)
{
    if (is_compact())
        return name == compact_name(anl);
    annote_list *l = list();
    if (l == nullptr)
        return FALSE;
    annote *an = l->peek_annote(name);
    return (an != nullptr) && (an->data() != nullptr);
}

boolean vorl_object::are_annotations()
{
    if (is_compact())
        return TRUE;
    return (list() != nullptr) && !list()->is_empty();
}

annote_list *vorl_object::annotes()
{
    if (is_compact())
        expand();
    if (anl == 0)
        anl = reinterpret_cast<uintptr_t>(new annote_list);
    return list();
}

void vorl_object::append_annote(char *name, void *data)
{
    annotes()->append(new annote(name, data));
}

void vorl_object::prepend_annote(char *name, void *data)
{
    annotes()->push(new annote(name, data));
}

// The scan stops at the first match, so later annotations with the same name stay. The caller must
// not pass the data pointer the old annotation already holds, because deleting that annotation
// frees it.
void vorl_object::set_annote(char *name, void *data)
{
    annote *an = new annote(name, data);
    annote_list *l = annotes();
    for (annote_list_e *e = l->head(); e != nullptr; e = e->next()) {
        if (e->contents->name() == name) {
            annote *old = e->contents;
            e->contents = an;
            delete old;
            return;
        }
    }
    l->append(an);
}

void *vorl_object::get_annote(const char *name)
{
    if (is_compact()) {
        if (name != compact_name(anl))
            return nullptr;
        expand();
    }
    annote_list *anl = list();
    if (anl == nullptr)
        return nullptr;
    annote *an = anl->get_annote(name);
    if (an == nullptr)
        return nullptr;
    void *data = an->data();
    /* With no name and no data the annotation frees nothing. */
    an->set_name(nullptr);
    an->set_data(nullptr);
    delete an;
    return data;
}

void *vorl_object::peek_annote(const char *name)
{
    if (is_compact()) {
        if (name != compact_name(anl))
            return nullptr;
        expand();
    }
    annote_list *anl = list();
    if (anl == nullptr)
        return nullptr;
    annote *an = anl->peek_annote(name);
    return (an == nullptr) ? nullptr : an->data();
}

int vorl_object::num_output_annotes()
{
    if (is_compact()) {
        annote_def *def = lookup_annote(compact_name(anl));
        return ((def != nullptr) && def->output()) ? 1 : 0;
    }
    annote_list *anl = list();
    if (anl == nullptr)
        return 0;
    int result = 0;
    annote_list_iter iter(anl);
    while (!iter.is_empty()) {
        annote_def *def = lookup_annote(iter.step()->name());
        if ((def != nullptr) && def->output())
            result++;
    }
    return result;
}

void vorl_object::annotes_to_mrk(instruction *mrk)
{
    if (anl == 0)
        return;
    mrk->annotes()->append(annotes());
}

void vorl_object::mrk_to_annotes(instruction *mrk)
{
    if (mrk->are_annotations())
        annotes()->append(mrk->annotes());
    // This covers the whole list, including annotations held before the move, so none of those may
    // already be converted.
    convert_annotes();
}

void vorl_object::convert_annotes()
{
    /* A compact annotation is flat: nothing to convert. */
    annote_list *anl = list();
    if (anl == nullptr)
        return;
    annote_list_iter iter(anl);
    while (!iter.is_empty()) {
        annote *an = iter.step();
        annote_def *def = lookup_annote(an->name());
        if ((def == nullptr) || !def->is_structured())
            continue;
        struct_annote_def *sdef = static_cast<struct_annote_def *>(def);
        vorl_assert_message(
            sdef->from() != NULL,
            ("vorl_object::convert_annotes - '%s' is a structured annotation "
             "and appears in the input file, but no function is provided to "
             "convert from immeds",
             an->name()));
        immed_list *old = static_cast<immed_list *>(an->data());
        an->set_data(sdef->from()(an->name(), old, this));
        delete old;
    }
}

/* The copy of `an` made from the list `clone`, which the copy owns when the
 * annotation is flat; a structured copy holds the structure built from it,
 * and the clone and the view are freed here. */
static annote *copy_from_immeds(annote *an, immed_list *view,
                                immed_list *clone, vorl_object *obj)
{
    annote *result = new annote(an->name(), clone);
    result->set_immeds(clone, obj);
    // The view of a structured annotation is a temporary list, while that of a flat one is its own
    // data and must survive.
    if (an->is_structured()) {
        delete view;
        delete clone;
    }
    return result;
}

void vorl_object::copy_annotes(vorl_object *target)
{
    if (is_compact())
        expand();
    annote_list *anl = list();
    if (anl == nullptr)
        return;
    /* Collected apart first, so that copying into this object itself does
     * not visit the copies. */
    annote_list copies;
    annote_list_iter iter(anl);
    while (!iter.is_empty()) {
        annote *an = iter.step();
        immed_list *view = an->immeds();
        if (view == nullptr)
            continue;
        immed_list *clone = view->clone(nullptr);
        copies.append(copy_from_immeds(an, view, clone, this));
    }
    target->annotes()->append(&copies);
}

void vorl_object::clone_annotes(vorl_object *target, replacements *r,
                                boolean no_copy)
{
    if (is_compact())
        expand();
    annote_list *anl = list();
    if (anl == nullptr)
        return;
    annote_list copies;
    annote_list_iter iter(anl);
    while (!iter.is_empty()) {
        annote *an = iter.step();
        immed_list *view = an->immeds();
        if (view == nullptr)
            continue;
        immed_list *clone = view->clone_helper(r, FALSE);
        annote *copy = copy_from_immeds(an, view, clone, this);
        if (no_copy) {
            annote_list_e *e = iter.cur_elem();
            e->contents = copy;
            delete an;
        } else {
            copies.append(copy);
        }
    }
    if (!no_copy)
        target->annotes()->append(&copies);
}

void vorl_object::find_annote_refs(base_symtab *dst_scope, replacements *r)
{
    /* A compact annotation's int and string refer to nothing. */
    annote_list *anl = list();
    if (anl == nullptr)
        return;
    annote_list_iter iter(anl);
    while (!iter.is_empty()) {
        annote *an = iter.step();
        immed_list *view = an->immeds();
        if (view == nullptr)
            continue;
        view->find_exposed_refs(dst_scope, r);
        if (an->is_structured())
            delete view;
    }
}

void vorl_object::print_annotes(FILE *fp, int depth)
{
    if (is_compact()) {
        /* As annote::print shows a flat annotation. */
        fputc('\n', fp);
        vorl_indent(fp, depth);
        fprintf(fp, "[\"%s\": ", compact_name(anl));
        immed(compact_value(anl)).print(fp);
        if (!is_compact_int(anl)) {
            fputc(' ', fp);
            compact_file(anl).print(fp);
        }
        fputc(']', fp);
        return;
    }
    annote_list *anl = list();
    if (anl == nullptr)
        return;
    annote_list_iter iter(anl);
    while (!iter.is_empty()) {
        annote *an = iter.step();
        fputc('\n', fp);
        vorl_indent(fp, depth);
        an->print(fp);
    }
}
