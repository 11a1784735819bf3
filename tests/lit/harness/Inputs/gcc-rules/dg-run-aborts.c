/* { dg-do run } */
/* A gcc test that fails natively on this host is skipped, not failed. */
#include <stdlib.h>
int main(void) { abort(); }
