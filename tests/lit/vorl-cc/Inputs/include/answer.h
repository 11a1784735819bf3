/* Supplies 42 as a macro, so including it defines no object. */
#define ANSWER 42
