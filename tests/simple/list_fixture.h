// A hand-made procedure for the tests of the written forms of a list
// (JSON, the listing): simple records as the lowering would make them,
// and a list that uses every format and every optional field.
#ifndef TESTS_SIMPLE_LIST_FIXTURE_H
#define TESTS_SIMPLE_LIST_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "simple/json.h"

// A hand-made procedure: records as the lowering would make them, and a
// list that uses every format (not a valid program: the reader does not
// check the rules of the simple form).
class HandList : public ::testing::Test {
public:
    simple_type s32{SIGNED_TYPE, 32, nullptr}, f64{FLOAT_TYPE, 64, nullptr},
        v0{VOID_TYPE, 0, nullptr}, ptr{ADDRESS_TYPE, 64, nullptr},
        int_ptr{ADDRESS_TYPE, 64, nullptr}, rec{RECORD_TYPE, 64, nullptr},
        s64{SIGNED_TYPE, 64, nullptr}, u64{UNSIGNED_TYPE, 64, nullptr};
    char xn[2] = "x", gn[2] = "g", l1n[3] = "L1", l2n[3] = "L2", pn[7] = "printf";
    char n2[7] = "_node2", n3[7] = "_node3", n4[7] = "_node4", n5[7] = "_node5";
    int vorl_x = 0;   // stands for a VORL variable
    simple_sym x{VAR_SYM, xn, &s32, &vorl_x}, g{VAR_SYM, gn, &rec, nullptr},
        l1{LABEL_SYM, l1n, &v0, nullptr}, l2{LABEL_SYM, l2n, &v0, nullptr},
        printf_sym{PROC_SYM, pn, &v0, nullptr}, t2v{VAR_SYM, n2, &s32, nullptr},
        t3v{VAR_SYM, n3, &int_ptr, nullptr}, t4v{VAR_SYM, n4, &ptr, nullptr},
        t5v{VAR_SYM, n5, &f64, nullptr};
    simple_reg r1{PSEUDO_REG, 1, &x}, t2{TEMP_REG, 2, &t2v}, t3{TEMP_REG, 3, &t3v},
        t4{TEMP_REG, 4, &t4v}, t5{TEMP_REG, 5, &t5v};
    simple_type *saved[4];
    simple_instr *list = nullptr, *tail = nullptr;

    void SetUp() override
    {
        simple_type **globals[] = {&simple_type_signed, &simple_type_double,
                                   &simple_type_void, &simple_type_address};
        simple_type *mine[] = {&s32, &f64, &v0, &ptr};
        for (int k = 0; k < 4; k++) {
            saved[k] = *globals[k];
            *globals[k] = mine[k];
        }
    }
    void TearDown() override
    {
        free_all(list);
        simple_type_signed = saved[0];
        simple_type_double = saved[1];
        simple_type_void = saved[2];
        simple_type_address = saved[3];
    }
    static void free_all(simple_instr *s)
    {
        while (s != nullptr) {
            simple_instr *n = s->next;
            free_instr(s);
            s = n;
        }
    }
    simple_instr *add(simple_op op, simple_type *t)
    {
        simple_instr *s = new_instr(op, t);
        s->prev = tail;
        (tail != nullptr ? tail->next : list) = s;
        tail = s;
        return s;
    }
    void base(simple_op op, simple_type *t, simple_reg *d, simple_reg *a, simple_reg *b)
    {
        simple_instr *s = add(op, t);
        s->u.base.dst = d;
        s->u.base.src1 = a;
        s->u.base.src2 = b;
    }
    void every_format()
    {
        simple_instr *s = add(LDC_OP, &s32);
        s->u.ldc.dst = &t2;
        s->u.ldc.value.format = IMMED_INT;
        s->u.ldc.value.u.ival = -2147483647 - 1;
        base(ADD_OP, &s32, &r1, &r1, &t2);
        // Wider than 32 bits, the whole value (a u.64 above the largest
        // long in the same bits).
        s = add(LDC_OP, &s64);
        s->u.ldc.value.format = IMMED_INT;
        s->u.ldc.value.u.ival = 4886718345L;
        s = add(LDC_OP, &u64);
        s->u.ldc.value.format = IMMED_INT;
        s->u.ldc.value.u.ival = -1;
        base(SL_OP, &s32, nullptr, &r1, &t2);
        s = add(LDC_OP, &int_ptr);
        s->u.ldc.dst = &t3;
        s->u.ldc.value.format = IMMED_SYMBOL;
        s->u.ldc.value.u.s.symbol = &g;
        s->u.ldc.value.u.s.offset = -8;
        base(LOAD_OP, &s32, &r1, &t3, nullptr);
        base(STR_OP, &v0, nullptr, &t4, &r1);
        base(MCPY_OP, &v0, nullptr, &t4, &t3);
        s = add(LDC_OP, &f64);
        s->u.ldc.dst = &t5;
        s->u.ldc.value.format = IMMED_FLOAT;
        s->u.ldc.value.u.fval = 0.1;
        s = add(CALL_OP, &s32);
        s->u.call.dst = &t2;
        s->u.call.proc = &t4;
        s->u.call.nargs = 2;
        s->u.call.args = new simple_reg *[2]{&r1, &t5};
        s = add(CALL_OP, &v0);
        s->u.call.proc = &t4;
        s->u.call.args = new simple_reg *[1];
        s = add(MBR_OP, &v0);
        s->u.mbr.src = &t2;
        s->u.mbr.offset = 5;
        s->u.mbr.deflab = &l1;
        s->u.mbr.ntargets = 2;
        s->u.mbr.targets = new simple_sym *[2]{&l2, &l1};
        s = add(MBR_OP, &v0);
        s->u.mbr.src = &t2;
        s->u.mbr.deflab = &l2;
        s->u.mbr.targets = new simple_sym *[1];
        s = add(BTRUE_OP, &v0);
        s->u.bj.src = &t2;
        s->u.bj.target = &l1;
        s = add(JMP_OP, &v0);
        s->u.bj.target = &l2;
        s = add(LABEL_OP, &v0);
        s->u.label.lab = &l1;
        base(RET_OP, &s32, nullptr, &r1, nullptr);
        base(RET_OP, &v0, nullptr, nullptr, nullptr);
        base(NOP_OP, &v0, nullptr, nullptr, nullptr);
    }
    // A world that hands out the fixture's spare records and notes what it
    // was asked for.
    std::vector<std::pair<simple_type *, reg_kind>> asked;
    simple_reg made[4] = {};
    simple_sym new_lab{LABEL_SYM, l2n, &v0, nullptr};
    int labels_made = 0;
    list_world counting_world()
    {
        list_world world;
        world.make_register = [this](simple_type *t, reg_kind k) {
            asked.emplace_back(t, k);
            return &made[(asked.size() - 1) % 4];
        };
        world.make_label = [this] {
            labels_made++;
            return &new_lab;
        };
        return world;
    }
    // Reads every cut of good and good with each byte replaced by each of
    // patches; a reading that fails must say why and build nothing. The
    // numbers of texts read and refused.
    template <typename Reader>
    std::pair<unsigned, unsigned> read_damaged(const std::string &good, const char *patches,
                                               Reader read_text)
    {
        unsigned read = 0, refused = 0;
        for (size_t k = 0; k < good.size(); k++) {
            for (int c = -1; c < (int)strlen(patches); c++) {
                std::string text = good;
                if (c < 0)
                    text.resize(k);
                else
                    text[k] = patches[c];
                simple_instr *back = nullptr;
                std::string error;
                if (read_text(text, &back, &error)) {
                    read++;
                    free_all(back);
                } else {
                    refused++;
                    EXPECT_FALSE(error.empty());
                    EXPECT_EQ(back, nullptr);
                }
            }
        }
        return {read, refused};
    }
    std::string json(simple_instr *l, list_names &names)
    {
        std::string out;
        write_list_json(out, "p", l, names);
        return out;
    }
    // Reads text against the names of the fixture's list.
    std::string read_error(const std::string &text, list_names &names,
                           const list_world &world = list_world())
    {
        simple_instr *back = nullptr;
        std::string error;
        bool ok = read_list_json(text.data(), text.size(), "p", names, world, &back, &error);
        free_all(back);
        return ok ? "(read)" : error;
    }
};

#endif
