/* The other unit of the names program: defines what main.c uses. */
int count$ = 3;
int café = 4;
int shared_counter = 1;

int bump$(int by)
{
    count$ += by;
    return count$;
}

int sum_all(void) __asm__("total");
int sum_all(void)
{
    return count$ + café + shared_counter;
}
