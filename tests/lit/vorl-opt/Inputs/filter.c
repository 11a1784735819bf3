/* A procedure for the filter tests: a pseudo register, a global, a branch. */
int g;
int main(void) { int x = 3; if (g) x = 5; return x; }
