/* { dg-do compile } */
/* A test that gcc only compiles: it has no main. */
int only_compiled(int x) { return x + 1; }
