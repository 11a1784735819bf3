/* One string of 64 bytes or more, so that its data is a "bytes_init" text. */
const char text[] = "a string of sixty-four bytes or more, with a \\ and a \xff in it: ok";
int main(void) { return text[0] == 'a' ? 0 : 1; }
