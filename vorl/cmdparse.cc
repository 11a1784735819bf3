/* cmdparse.cc: the table-driven command-line parser (see cmdparse.h). */
#include "vorl/cmdparse.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int parse_cmd_line_int(const char *s)
{
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        unsigned value = 0;
        sscanf(s + 2, "%x", &value);
        return (int)value;
    }
    return atoi(s);
}

/* The number of values a CLO_MULTI_STRING option has collected so far is
 * kept by the parser for the duration of one call; every other kind stores
 * straight into its variable. */
static void set_default(cmd_line_option *opt, int *multi_count)
{
    switch (opt->knd) {
    case CLO_NOARG:
        *(boolean *)opt->data = FALSE;
        break;
    case CLO_INT:
        *(int *)opt->data = parse_cmd_line_int(opt->deflt);
        break;
    case CLO_DOUBLE:
        *(double *)opt->data = atof(opt->deflt);
        break;
    case CLO_STRING:
        *(const char **)opt->data = opt->deflt;
        break;
    case CLO_MULTI_STRING:
        *multi_count = 0;
        (*(const char ***)opt->data)[0] = opt->deflt;
        break;
    default:
        vorl_fail_message(("parse_cmd_line - unknown argument kind %d", (int)opt->knd));
    }
}

/* Takes `count` entries out of argv at `pos`, moving the later ones and the
 * final null entry down. */
static void remove_args(int &argc, char *argv[], int pos, int count)
{
    for (int i = pos; i + count <= argc; i++)
        argv[i] = argv[i + count];
    argc -= count;
}

void parse_cmd_line(int &argc, char *argv[], cmd_line_option *options, int n_options)
{
    int *multi_counts = new int[n_options > 0 ? n_options : 1];
    for (int k = 0; k < n_options; k++)
        set_default(&options[k], &multi_counts[k]);

    int pos = 0;
    while (pos < argc) {
        cmd_line_option *opt = nullptr;
        int k = 0;
        for (; k < n_options; k++) {
            if (strcmp(argv[pos], options[k].name) == 0) {
                opt = &options[k];
                break;
            }
        }
        if (opt == nullptr) {
            pos++;
            continue;
        }
        if (opt->knd == CLO_NOARG) {
            *(boolean *)opt->data = TRUE;
            remove_args(argc, argv, pos, 1);
            continue;
        }
        if (pos + 1 >= argc)
            error_line(1, nullptr, "'%s' requires an argument", opt->name);
        const char *arg = argv[pos + 1];
        switch (opt->knd) {
        case CLO_INT:
            *(int *)opt->data = parse_cmd_line_int(arg);
            break;
        case CLO_DOUBLE:
            *(double *)opt->data = atof(arg);
            break;
        case CLO_STRING:
            *(char **)opt->data = const_string(arg);
            break;
        case CLO_MULTI_STRING: {
            const char **values = *(const char ***)opt->data;
            values[multi_counts[k]++] = const_string(arg);
            values[multi_counts[k]] = opt->deflt;
            break;
        }
        default:
            break; /* refused while storing the defaults */
        }
        remove_args(argc, argv, pos, 2);
    }
    delete[] multi_counts;
}
