/* No directive, not in gcc's execute folder: one of the project's own. */
#include <stdio.h>
int main(void) { printf("plain\n"); return 0; }
