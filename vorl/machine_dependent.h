/* machine_dependent.h: the description of the target machine.
 *
 * `machine_params` holds what the library needs to know about the machine a
 * program is compiled for: byte order, the addressable unit, the sizes and
 * alignments of the C types, and the integer type of a pointer difference.
 * One process-wide instance, `target`, is in force; the file set resets it
 * to the defaults below when it is created and then takes it from the first
 * input file. Types ask it for the pointer size and the C type sizes.
 * Relies only on misc.h. All sizes and alignments are in bits.
 */
#ifndef VORL_MACHINE_DEPENDENT_H
#define VORL_MACHINE_DEPENDENT_H

#include <cstdio>

#include "vorl/misc.h"

/* The C types whose size and alignment a target defines; the values index
 * machine_params::size and ::align and are written to files. */
enum C_types {
    C_char = 0,
    C_short = 1,
    C_int = 2,
    C_long = 3,
    C_longlong = 4,
    C_float = 5,
    C_double = 6,
    C_longdouble = 7,
    C_ptr = 8,
    num_C_types = 9
};

class machine_params {
public:
    boolean is_big_endian;      /* target byte order */
    int addressable_size;       /* bits in the smallest addressable unit */
    boolean char_is_signed;     /* plain char is signed */
    int size[num_C_types];      /* size of each C type */
    int align[num_C_types];     /* alignment of each C type */
    int array_align;            /* minimum array alignment */
    int struct_align;           /* minimum structure alignment */
    C_types ptr_diff_type;      /* the C type of a pointer difference */

    /* The defaults: a little-endian byte machine with signed chars, 32-bit
     * int, long and pointer, 64-bit long long and double, 128-bit long
     * double, arrays and structures aligned to 32 bits. */
    machine_params();

    /* "Target machine parameters:" and one line per field, indented by
     * depth (and depth + 1 for the field lines). */
    void print(FILE *fp = stdout, int depth = 0) const;

    boolean operator==(const machine_params &other) const;
    boolean operator!=(const machine_params &other) const
    {
        return !(*this == other);
    }
};

/* The target in force; set by the file set from the input file. */
extern machine_params target;

#endif /* VORL_MACHINE_DEPENDENT_H */
