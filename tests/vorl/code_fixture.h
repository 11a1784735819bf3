// Shared scaffolding of the operand and instruction tests: a global, file
// and procedure table with two integer variables, a pointer variable, two
// labels and numbered IDs, the write scope set to the procedure table;
// helpers to capture printed text, to build expected records byte by byte,
// and to write and read records through real streams.
#ifndef TESTS_VORL_CODE_FIXTURE_H
#define TESTS_VORL_CODE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "vorl/aman.h"
#include "vorl/fileset.h"
#include "vorl/immed.h"
#include "vorl/instruction.h"
#include "vorl/operand.h"
#include "vorl/stringtable.h"
#include "vorl/symbols.h"
#include "vorl/symtab.h"
#include "vorl/trees.h"
#include "vorl/types.h"
#include "vorl/vorlstreams.h"
#include "text_capture.h"

#ifndef VORL_TEST_TMP
#define VORL_TEST_TMP "/tmp"
#endif

namespace code_test {

inline void ensure_library()
{
    if (lexicon == nullptr) lexicon = new string_table;
    if (clue_stack == nullptr) init_error_handler();
    if (registered_annotes == nullptr) {
        init_aman();
        init_vorl_annotes();
    }
}

using test_text::lit;
using test_text::printed;

// Expected record bytes, with ints in host order as the writer puts them.
struct bytes {
    std::string s;
    bytes &b(int x)
    {
        s.push_back((char)x);
        return *this;
    }
    bytes &i(int x)
    {
        char c[4];
        memcpy(c, &x, 4);
        s.append(c, 4);
        return *this;
    }
    bytes &str(const char *t)   // the padded string encoding
    {
        int len = (int)strlen(t) + 1;
        i(len);
        s.append(t, len);
        while (len % 4 != 0) {
            s.push_back(' ');
            len++;
        }
        return *this;
    }
};

class scope_fixture : public ::testing::Test {
protected:
    global_symtab *gs = nullptr;
    file_symtab *fs = nullptr;
    proc_symtab *ps = nullptr;
    var_sym *v = nullptr, *w = nullptr, *pv = nullptr;
    label_sym *L = nullptr, *M = nullptr;
    type_node *int_t = nullptr, *ptr_t = nullptr;
    std::string path;

    void SetUp() override
    {
        ensure_library();
        _vorl_raw_syms = FALSE;
        _vorl_no_types = FALSE;
        gs = new global_symtab("code_test_global");
        gs->predefine_types();
        fs = new file_symtab("code_test_file", nullptr);
        gs->add_child(fs);
        ps = new proc_symtab("p");
        fs->add_child(ps);
        int_t = type_signed;
        ptr_t = type_signed->ptr_to();
        v = ps->new_var(int_t, "v");
        w = ps->new_var(int_t, "w");
        pv = ps->new_var(ptr_t, "pv");
        L = ps->new_label("L");
        M = ps->new_label("M");
        gs->number_globals();
        fs->number_globals();
        ps->number_locals();
        write_scope = ps;
        const ::testing::TestInfo *ti =
            ::testing::UnitTest::GetInstance()->current_test_info();
        std::string leaf = std::string(ti->test_suite_name()) + "_" + ti->name();
        for (char &c : leaf)
            if (c == '/') c = '_';
        path = std::string(VORL_TEST_TMP) + "/code_" + leaf + ".vorl";
    }
    void TearDown() override
    {
        write_scope = nullptr;
        delete gs;
        remove(path.c_str());
    }

    // The record bytes that f writes (the file header stripped).
    template <typename F> std::string written(F f)
    {
        {
            out_stream os(path.c_str());
            os.open();
            f(&os);
        }
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string all = ss.str();
        return all.size() >= 32 ? all.substr(32) : std::string();
    }
    // A file holding a header and then exactly `body`, opened for reading.
    in_stream *reader_for(const std::string &body)
    {
        {
            out_stream os(path.c_str());
            os.open();
            if (!body.empty()) os.write_chunk(body.data(), body.size());
        }
        in_stream *is = new in_stream(path.c_str());
        is->open();
        return is;
    }
    // Reads n instruction records into a flat list, as the list reader
    // does: each in a tree_instr of its own, the previous node given.
    tree_node_list *read_flat(in_stream *is, int n)
    {
        tree_node_list *l = new tree_node_list;
        tree_node *last = nullptr;
        for (int k = 0; k < n; k++) {
            instruction *in = instruction::read(is, ps, last);
            EXPECT_NE(in, nullptr);
            if (in == nullptr) break;
            l->append(new tree_instr(in));
            last = l->tail()->contents;
        }
        return l;
    }
    // The record of one symbol or type reference.
    bytes sym_id(sym_node *s) { return bytes().i((int)s->sym_id()); }
};

}  // namespace code_test

#endif
