/* Fails to compile, because the returned name is declared nowhere. */
int broken(void) { return undeclared_name; }
