/* { dg-do run } */
/* { dg-options "-std=c89" } */
/* restrict is a keyword from C99 on: clang reads this only as C89. */
int restrict = 0;
int main(void) { return restrict; }
