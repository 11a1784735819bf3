/* The strong definitions that replace main.c's weak ones. */
int overridden = 100;
const char *who(void) { return "strong"; }
