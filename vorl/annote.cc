/* annote.cc: annotations and their lists.
 *
 * Every behaviour that depends on the kind of an annotation (flat,
 * structured, unregistered, not output) asks the registry afresh, so a
 * registration made after an annotation was built (for instance by reading
 * a file) applies to it at once.
 */
#include "vorl/annote.h"

#include "vorl/aman.h"
#include "vorl/immed.h"
#include "vorl/read_progress.h"
#include "vorl/vorlstreams.h"

boolean _vorl_flat_annotes = FALSE;

annote::annote(char *n, void *d) : nm(n), dt(d)
{
    if (dt == nullptr) {
        annote_def *def = lookup_annote(nm);
        if ((def != nullptr) && !def->is_structured())
            dt = new immed_list;
    }
}

// ANNOTE: [cached name][int count][immed record x count]
annote::annote(in_stream *is, base_symtab *syms) : nm(nullptr), dt(nullptr)
{
    /* Without a name until its data is read, the annotation frees nothing
     * but itself should an error jump out of the read (read_progress.h);
     * the list read so far is noted apart. */
    begin_reading(this);
    char *name = is->read_cached();
    int count = read_immed_count(is, name);
    read_data(name, count, nullptr, 0, FALSE, 0, is, syms);
}

annote::annote(char *name, int count, const immed_dataonly *read, int nread,
               boolean with_tag, char tag, in_stream *is, base_symtab *syms)
    : nm(nullptr), dt(nullptr)
{
    begin_reading(this);
    read_data(name, count, read, nread, with_tag, tag, is, syms);
}

int annote::read_immed_count(in_stream *is, const char *name)
{
    int count = is->read_int();
    if (count < 0) {
        error_line(1, nullptr,
                   "Corrupt file \"%s\": negative immediate count %d in "
                   "annotation '%s'",
                   is->name(), count, name);
    }
    return count;
}

void annote::read_data(char *name, int count, const immed_dataonly *read,
                       int nread, boolean with_tag, char tag, in_stream *is,
                       base_symtab *syms)
{
    /* One record per element: a count larger than the file runs into the
     * stream's end-of-file error instead of a large allocation. */
    immed_list *iml = new immed_list;
    begin_reading(iml);
    for (int i = 0; i < nread; i++)
        iml->append(immed(read[i]));
    int done = nread;
    if (with_tag) {
        iml->append(immed(tag, is, syms));
        done++;
    }
    for (int i = done; i < count; i++)
        iml->append(immed(is, syms));
    end_reading(iml);
    nm = name;
    dt = iml;
    end_reading(this);

    /* Keep names we do not know: registered as flat output annotations,
     * they are written again unchanged. */
    if (lookup_annote(nm) == nullptr)
        register_annote(new annote_def(nm, TRUE));
}

annote *annote::read_unless_compact(in_stream *is, base_symtab *syms,
                                    char **name_out, int *value, char **file)
{
    char *name = is->read_cached();
    int count = read_immed_count(is, name);
    annote_def *def = (count == 2 && name == k_line) || count == 1
        ? lookup_annote(name) : nullptr;
    if (def == nullptr || def->is_structured())
        return new annote(name, count, nullptr, 0, FALSE, 0, is, syms);
    /* Only an int record, then for "line" a string record, are taken
     * apart here; at the first other byte the annotation is built as
     * always, with what is read so far. */
    char tag = is->read_byte();
    if (tag != 'i')
        return new annote(name, count, nullptr, 0, TRUE, tag, is, syms);
    immed first(tag, is, syms);
    if (!first.is_integer())
        return new annote(name, count, &first, 1, FALSE, 0, is, syms);
    if (count == 1) {
        *name_out = name;
        *value = first.integer();
        *file = nullptr;
        return nullptr;
    }
    tag = is->read_byte();
    if (tag != 's')
        return new annote(name, count, &first, 1, TRUE, tag, is, syms);
    *name_out = name;
    *value = first.integer();
    *file = is->read_cached(); /* as the value of an 's' record */
    return nullptr;
}

annote::~annote()
{
    annote_def *def = lookup_annote(nm);
    if (def == nullptr)
        return; /* unregistered: the data is not ours to free */
    if (def->is_structured()) {
        struct_annote_def *sdef = static_cast<struct_annote_def *>(def);
        if (sdef->free() != nullptr)
            sdef->free()(dt);
    } else {
        delete static_cast<immed_list *>(dt);
    }
}

immed_list *annote::immeds()
{
    annote_def *def = lookup_annote(nm);
    if (def == nullptr)
        return nullptr;
    if (!def->is_structured())
        return static_cast<immed_list *>(dt);
    struct_annote_def *sdef = static_cast<struct_annote_def *>(def);
    if (sdef->to() == nullptr)
        return nullptr;
    return sdef->to()(nm, dt);
}

void annote::set_immeds(immed_list *iml, vorl_object *obj)
{
    annote_def *def = lookup_annote(nm);
    vorl_assert_message(def != NULL,
                        ("annote::set_immeds - '%s' is not registered", nm));
    if (!def->is_structured()) {
        dt = iml;
        return;
    }
    struct_annote_def *sdef = static_cast<struct_annote_def *>(def);
    vorl_assert_message(sdef->from() != NULL,
                        ("annote::set_immeds - '%s' is registered but has no "
                         "conversion-from-immeds function",
                         nm));
    dt = sdef->from()(nm, iml, obj);
}

boolean annote::is_structured()
{
    annote_def *def = lookup_annote(nm);
    return (def != nullptr) && def->is_structured();
}

void annote::write(out_stream *os)
{
    annote_def *def = lookup_annote(nm);
    if ((def == nullptr) || !def->output())
        return;
    immed_list *iml = immeds();
    vorl_assert(iml);
    os->write_cached(nm);
    os->write_int(iml->count());
    immed_list_iter iter(iml);
    while (!iter.is_empty()) {
        immed im = iter.step();
        im.write(os);
    }
    if (def->is_structured())
        delete iml;
}

void annote::print(FILE *fp)
{
    annote_def *def = lookup_annote(nm);
    boolean structured = (def != nullptr) && def->is_structured();
    if (structured && !_vorl_flat_annotes) {
        struct_annote_def *sdef = static_cast<struct_annote_def *>(def);
        if (sdef->print() != nullptr) {
            sdef->print()(fp, nm, dt);
            return;
        }
    }

    immed_list *iml = immeds();
    if (iml == nullptr) {
        fprintf(fp, "[\"%s\": %p]", nm, dt);
        return;
    }
    fprintf(fp, "[\"%s\":", nm);
    immed_list_iter iter(iml);
    while (!iter.is_empty()) {
        immed im = iter.step();
        fputc(' ', fp);
        im.print(fp);
    }
    fputc(']', fp);
    if (structured)
        delete iml;
}

annote_list::~annote_list()
{
    while (!is_empty())
        delete pop();
}

annote *annote_list::get_annote(const char *name)
{
    for (annote_list_e *e = head(); e != nullptr; e = e->next()) {
        if (e->contents->name() == name) {
            annote *an = e->contents;
            remove(e);
            delete e;
            return an;
        }
    }
    return nullptr;
}

annote *annote_list::peek_annote(const char *name)
{
    for (annote_list_e *e = head(); e != nullptr; e = e->next()) {
        if (e->contents->name() == name)
            return e->contents;
    }
    return nullptr;
}
