/* vorlobj.cc: the annotation operations shared by every IR object.
 *
 * Lookups are linear scans comparing interned name pointers; objects carry
 * few annotations, and the scan keeps the list in its written order.
 */
#include "vorl/vorlobj.h"

#include "vorl/aman.h"
#include "vorl/immed.h"
#include "vorl/instruction.h"

vorl_object::~vorl_object()
{
    // Deleting a null pointer does nothing, so an object whose list was not created needs no test.
    delete anl;
}

boolean vorl_object::are_annotations()
{
    // Reads the field directly; going through annotes() would allocate an empty list just to
    // answer the question.
    return (anl != nullptr) && !anl->is_empty();
}

annote_list *vorl_object::annotes()
{
    if (anl == nullptr)
        anl = new annote_list;
    return anl;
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

// A null result is ambiguous: the annotation may be missing, or present with null data, in which
// case it has still been removed.
void *vorl_object::get_annote(const char *name)
{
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
    if (anl == nullptr)
        return nullptr;
    annote *an = anl->peek_annote(name);
    // The annotation keeps ownership of the data, so the caller must not free it.
    return (an == nullptr) ? nullptr : an->data();
}

int vorl_object::num_output_annotes()
{
    if (anl == nullptr)
        return 0;
    int result = 0;
    annote_list_iter iter(anl);
    while (!iter.is_empty()) {
        annote_def *def = lookup_annote(iter.step()->name());
        // Names without a registered definition count as not written. With three annotations, one
        // unregistered, one registered without output and one with it, the result is 1.
        if ((def != nullptr) && def->output())
            result++;
    }
    return result;
}

void vorl_object::annotes_to_mrk(instruction *mrk)
{
    if (anl == nullptr)
        return;
    // The elements move but the list object stays with this object, empty and ready for reuse.
    mrk->annotes()->append(anl);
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
    if (anl == nullptr)
        return;
    annote_list_iter iter(anl);
    while (!iter.is_empty()) {
        annote *an = iter.step();
        annote_def *def = lookup_annote(an->name());
        // Unregistered and flat annotations keep their immediate list as their data.
        if ((def == nullptr) || !def->is_structured())
            continue;
        struct_annote_def *sdef = static_cast<struct_annote_def *>(def);
        vorl_assert_message(
            sdef->from() != NULL,
            ("vorl_object::convert_annotes - '%s' is a structured annotation "
             "and appears in the input file, but no function is provided to "
             "convert from immeds",
             an->name()));
        // The cast holds only while the data is still the list that was read; a second pass would
        // treat a finished structure as a list.
        immed_list *old = static_cast<immed_list *>(an->data());
        an->set_data(sdef->from()(an->name(), old, this));
        // Freed after the conversion has read it, so the new structure must not keep pointers into
        // the list.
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
    // Appending moves the copies out, so the local list is empty when it is destroyed.
    target->annotes()->append(&copies);
}

// With no_copy TRUE, target is not touched. Annotations without an immediate view then stay as
// they are, whereas in the appending case they are left out of target.
void vorl_object::clone_annotes(vorl_object *target, replacements *r,
                                boolean no_copy)
{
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
            // After step(), cur_elem() is the element that held an, so the copy takes over its
            // position. The old annotation is deleted last because a flat view belongs to it.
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
    if (anl == nullptr)
        return;
    annote_list_iter iter(anl);
    while (!iter.is_empty()) {
        annote *an = iter.step();
        immed_list *view = an->immeds();
        if (view == nullptr)
            continue;
        view->find_exposed_refs(dst_scope, r);
        // Only the temporary view of a structured annotation is freed; a flat view is the live
        // data.
        if (an->is_structured())
            delete view;
    }
}

void vorl_object::print_annotes(FILE *fp, int depth)
{
    if (anl == nullptr)
        return;
    annote_list_iter iter(anl);
    while (!iter.is_empty()) {
        annote *an = iter.step();
        // The newline comes before each annotation, so the last line is left open; var_def::print
        // ends it itself.
        fputc('\n', fp);
        vorl_indent(fp, depth);
        an->print(fp);
    }
}
