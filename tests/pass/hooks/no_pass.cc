// A module that vorl-opt must refuse: it loads, but exports no
// do_procedure and registers no pass.
extern "C" int no_pass_here(void)
{
    return 0;
}
