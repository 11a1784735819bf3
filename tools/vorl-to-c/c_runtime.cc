/* c_runtime.cc: the fixed text of the generated program and the runtime
 * helpers made on demand (signed division and remainder with a defined
 * result for the most negative number divided by -1, floor and ceiling
 * division, floor modulo, rotation).
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "c_writer.h"

static std::string div_helpers(const std::string &what, int w)
{
    std::string s = c_writer::int_ctype(w, TRUE), u = c_writer::int_ctype(w, FALSE);
    std::string sig = "static inline " + s + " vorl_rt_" + what + "_s" + std::to_string(w) +
                      "(" + s + " a, " + s + " b)\n{\n";
    /* a / b and a % b, except that b == -1 gives -a (wrapped) and 0. */
    std::string qr = "    " + s + " q = b == -1 ? (" + s + ")(0u - (" + u + ")a) : a / b;\n" +
                     "    " + s + " r = b == -1 ? 0 : a % b;\n";
    if (what == "div") return sig + qr + "    (void)r;\n    return q;\n}\n";
    if (what == "rem") return sig + qr + "    (void)q;\n    return r;\n}\n";
    if (what == "mod")
        return sig + qr + "    (void)q;\n    return r != 0 && (r < 0) != (b < 0) ? r + b : r;\n}\n";
    if (what == "divfloor")
        return sig + qr + "    return r != 0 && (r < 0) != (b < 0) ? q - 1 : q;\n}\n";
    if (what == "divceil")
        return sig + qr + "    return r != 0 && (r < 0) == (b < 0) ? q + 1 : q;\n}\n";
    fail("no runtime helper for %s", what.c_str());
}

void c_writer::need_helper(const std::string &name)
{
    if (helper_text.count(name)) return;
    size_t us = name.rfind('_');
    std::string what = name.substr(strlen("vorl_rt_"), us - strlen("vorl_rt_"));
    char sign = name[us + 1];
    int w = atoi(name.c_str() + us + 2);
    if (what == "rot") {
        std::string u = int_ctype(w, FALSE), uw = int_ctype(w < 32 ? 32 : w, FALSE);
        std::string m = std::to_string(w - 1);
        add_helper(name, "static inline " + u + " " + name + "(" + u + " x, unsigned c)\n{\n" +
                             "    c &= " + m + "u;\n    return (" + u + ")(((" + uw + ")x << c) | ((" +
                             uw + ")x >> ((" + std::to_string(w) + "u - c) & " + m + "u)));\n}\n");
    } else if (sign == 's') {
        add_helper(name, div_helpers(what, w));
    } else if (what == "divceil") {
        std::string u = int_ctype(w, FALSE);
        add_helper(name, "static inline " + u + " " + name + "(" + u + " a, " + u +
                             " b)\n{\n    return a / b + (a % b != 0);\n}\n");
    } else {
        fail("no runtime helper %s", name.c_str());
    }
}

std::string c_string_literal(const std::string &bytes)
{
    std::string s = "\"";
    for (unsigned char c : bytes) {
        if (c == '\\' || c == '"') {
            s += '\\';
            s += (char)c;
        } else if (c >= 32 && c < 127 && c != '?') {
            s += (char)c;
        } else {
            char b[8];
            snprintf(b, sizeof b, "\\%03o", c);
            s += b;
        }
    }
    return s + "\"";
}

std::string c_writer::head_text()
{
    std::string out;
    out += "/* C program written by vorl-to-c. Pointers are unsigned integers of the\n"
           " * pointer size, memory is reached through byte copies, integer arithmetic\n"
           " * wraps explicitly: no compiler flags are needed. */\n";
    std::string pt = int_ctype(target.size[C_ptr], FALSE);
    out += "typedef " + pt + " vorl_rt_ptr;\n";
    out += "typedef char vorl_rt_pointer_size_check[sizeof(void *) == " +
           std::to_string(target.size[C_ptr] / 8) + " ? 1 : -1];\n";
    if (counting) {
        /* A program may be linked from several translated units: the weak
         * definitions of every unit merge into one counter and one flag, and
         * only the first unit's destructor to run prints the total. */
        out += "unsigned long long vorl_rt_count __attribute__((weak));\n"
               "int vorl_rt_reported __attribute__((weak));\n"
               "extern int vorl_rt_dprintf(int, const char *, ...) __asm__(\"dprintf\");\n"
               "static void vorl_rt_report(void) __attribute__((destructor));\n"
               "static void vorl_rt_report(void)\n{\n"
               "    if (vorl_rt_reported++) return;\n"
               "    vorl_rt_dprintf(2, \"dynamic instruction count: %llu\\n\", vorl_rt_count);\n}\n";
    }
    for (const std::string &h : helper_order) out += helper_text[h];
    out += "\n/* Variables. */\n" + var_decls;
    out += "\n/* Procedures. */\n" + protos;
    return out;
}

std::string c_writer::tail_text()
{
    /* The program's own constructors (default priority 65535) may read
     * initialised variables of any unit: the data is stored first. */
    std::string out;
    out += "\n/* Initial data of the variables, stored before main runs. */\n"
           "static void vorl_rt_init(void) __attribute__((constructor(101)));\n"
           "static void vorl_rt_init(void)\n{\n" + init_code + "}\n";
    return out;
}

/* Moves the finished bodies to the spool file once they are large. */
void c_writer::spool_bodies()
{
    if (bodies.size() < spool_threshold) return;
    spool_all_bodies();
}

/* The temporary files that hold text past spool_threshold: made on first use,
 * written whole or the run ends with the system's reason. */
static void open_temp(FILE *&f)
{
    if (f != nullptr) return;
    f = tmpfile();
    if (f == nullptr) fail("cannot create a temporary file: %s", strerror(errno));
}

static void write_temp(FILE *f, const char *data, size_t n)
{
    if (fwrite(data, 1, n, f) != n)
        fail("cannot write a temporary file: %s", strerror(errno));
}

void c_writer::spool_all_bodies()
{
    if (bodies.empty()) return;
    open_temp(spool);
    write_temp(spool, bodies.data(), bodies.size());
    bodies.clear();
    bodies.shrink_to_fit();
}

void c_writer::append_body(text_spool &t)
{
    if (!t.spilled()) {
        t.drain([this](const char *data, size_t n) { bodies.append(data, n); });
        return;
    }
    /* The text in t's file goes after the bodies held so far. */
    spool_all_bodies();
    open_temp(spool);
    t.drain([this](const char *data, size_t n) { write_temp(spool, data, n); });
}

text_spool::~text_spool()
{
    if (file != nullptr) fclose(file);
}

void text_spool::spill()
{
    open_temp(file);
    write_temp(file, tail.data(), tail.size());
    tail.clear();
}

void text_spool::replay_file(void (*put)(const char *, size_t, void *), void *x)
{
    if (fflush(file) != 0 || fseek(file, 0, SEEK_SET) != 0)
        fail("cannot read back a temporary file: %s", strerror(errno));
    char chunk[1 << 16];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) != 0) put(chunk, n, x);
    if (ferror(file)) fail("cannot read back a temporary file: %s", strerror(errno));
}

/* Calls put(data, size) for the spooled bodies, in order. */
template <typename F> static void replay(FILE *spool, F put)
{
    if (spool == nullptr) return;
    if (fflush(spool) != 0 || fseek(spool, 0, SEEK_SET) != 0)
        fail("cannot read back a temporary file: %s", strerror(errno));
    char chunk[1 << 16];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, spool)) != 0) put(chunk, n);
    if (ferror(spool)) fail("cannot read back a temporary file: %s", strerror(errno));
}

void c_writer::write_out(FILE *fp)
{
    std::string head = head_text();
    fwrite(head.data(), 1, head.size(), fp);
    replay(spool, [fp](const char *data, size_t n) { fwrite(data, 1, n, fp); });
    fwrite(bodies.data(), 1, bodies.size(), fp);
    std::string tail = tail_text();
    fwrite(tail.data(), 1, tail.size(), fp);
}

std::string c_writer::assemble()
{
    std::string out = head_text();
    replay(spool, [&out](const char *data, size_t n) { out.append(data, n); });
    return out + bodies + tail_text();
}
