/* { dg-do run } */
/* { dg-require-effective-target lp64 } */
int main(void) { return sizeof(long) != 8; }
