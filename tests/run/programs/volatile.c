/* Volatile objects: a flag set by a signal handler and polled by a loop
 * with no call in it, read by name, through a pointer to volatile and as
 * a member of a volatile structure. Each loop ends only if every read
 * really goes to memory. */
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/time.h>

static volatile sig_atomic_t flag;
static volatile int through_pointer;
struct state { int pad; int ready; };
static volatile struct state shared;
static int stores;

static void on_alarm(int sig)
{
    (void)sig;
    flag = 1;
    through_pointer = 1;
    shared.ready = 1;
}

static void arm(void)
{
    struct itimerval t;
    memset(&t, 0, sizeof t);
    t.it_value.tv_usec = 20000;
    setitimer(ITIMER_REAL, &t, 0);
}

int main(void)
{
    volatile int *p = &through_pointer;
    volatile int local = 0;
    signal(SIGALRM, on_alarm);

    arm();
    while (!flag)
        ;
    printf("flag seen\n");

    arm();
    while (!*p)
        ;
    printf("pointer seen\n");

    arm();
    while (!shared.ready)
        ;
    printf("member seen\n");

    /* Stores to a volatile object are all made, none folded away. */
    for (int k = 0; k < 5; k++) {
        *p = k;
        local = local + *p;
        stores++;
    }
    printf("%d %d %d\n", *p, local, stores);
    return 0;
}
