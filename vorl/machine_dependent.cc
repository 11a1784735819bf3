/* machine_dependent.cc: the target description's defaults, printed form and
 * comparison, and the process-wide `target`. */
#include "vorl/machine_dependent.h"

// Sizes and alignments sit in arrays indexed by C_types, so the constructor, the printer and the
// comparison walk the same num_C_types slots and handle the other fields one by one. The
// constructor fills in a complete description, so target holds the defaults from static
// initialisation until it is overwritten. A new field has to be added by hand to all three.
machine_params target;

// In bits, in C_types order: entry 6, C_double, is 64. Being constant-initialised, the table is
// ready before the constructor of target reads it, although it stands below target.
static const int default_sizes[num_C_types] = {8, 16, 32, 32, 64, 32, 64, 128, 32};

machine_params::machine_params()
    : is_big_endian(FALSE), addressable_size(8), char_is_signed(TRUE),
      array_align(32), struct_align(32), ptr_diff_type(C_int)
{
    for (int t = 0; t < num_C_types; t++) {
        size[t] = default_sizes[t];
        // Each type starts out aligned to its own size, so double gets 64, not the 32 of
        // struct_align.
        align[t] = default_sizes[t];
    }
}

/* The label of each C type's line, padded so that the values line up. */
static const char *const c_type_labels[num_C_types] = {
    "char type:       ", "short type:      ", "int type:        ",
    "long type:       ", "longlong type:   ", "float type:      ",
    "double type:     ", "longdouble type: ", "ptr type:        "};

void machine_params::print(FILE *fp, int depth) const
{
    vorl_indent(fp, depth);
    fprintf(fp, "Target machine parameters:\n");
    vorl_indent(fp, depth + 1);
    fprintf(fp, is_big_endian ? "Big endian\n" : "Little endian\n");
    vorl_indent(fp, depth + 1);
    fprintf(fp, "Size of addressable units = %d\n", addressable_size);
    vorl_indent(fp, depth + 1);
    fprintf(fp, char_is_signed ? "Default char type is signed\n"
                               : "Default char type is unsigned\n");
    for (int t = 0; t < num_C_types; t++) {
        vorl_indent(fp, depth + 1);
        // With the defaults, t = 8 prints size = 32, align = 32 after the "ptr type:" label.
        fprintf(fp, "%ssize = %d, align = %d\n", c_type_labels[t], size[t], align[t]);
    }
    vorl_indent(fp, depth + 1);
    fprintf(fp, "Array alignment = %d\n", array_align);
    vorl_indent(fp, depth + 1);
    fprintf(fp, "Structure alignment = %d\n", struct_align);
    vorl_indent(fp, depth + 1);
    fprintf(fp, "Pointer difference type = %d (see C_types enum)\n", (int)ptr_diff_type);
}

boolean machine_params::operator==(const machine_params &other) const
{
    if (is_big_endian != other.is_big_endian ||
        addressable_size != other.addressable_size ||
        char_is_signed != other.char_is_signed ||
        array_align != other.array_align || struct_align != other.struct_align ||
        ptr_diff_type != other.ptr_diff_type)
        return FALSE;
    for (int t = 0; t < num_C_types; t++) {
        // One differing alignment is enough to make two targets unequal, even when all sizes
        // agree.
        if (size[t] != other.size[t] || align[t] != other.align[t])
            return FALSE;
    }
    return TRUE;
}
