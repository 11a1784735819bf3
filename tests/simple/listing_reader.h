// listing_reader.h: builds a simple list from listing text, so that tests
// of the analyses and the checker state their input the way a pass writer
// reads it:
//
//     listing_reader p("\tldc  (s.32)\tt1 = 1\n"
//                      "\tbtru\t\tt1, L2\n"
//                      "L2:\n"
//                      "\tret \t\t\n");
//     simple_instr *list = p.list;
//
// Blanks and tabs are interchangeable. Registers (rN, tN, mN) are made once
// per name and shared, as the register table does; a register's type is
// the type of the first typed instruction naming it, unless a line
// "decl rN (s.8)" before that gives one. Labels are any name followed by
// ':' or in a branch; "&name + N" constants name variable symbols. Types,
// labels and symbols are given a stand-in VORL object, so the checker
// takes them as the program's own. The reader owns every record and frees
// the list's instructions that are still linked from `list`.
#ifndef TESTS_SIMPLE_LISTING_READER_H
#define TESTS_SIMPLE_LISTING_READER_H

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "simple/simple.h"

class listing_reader {
public:
    simple_instr *list = nullptr;

    explicit listing_reader(const std::string &text)
    {
        std::istringstream in(text);
        std::string line;
        simple_instr *tail = nullptr;
        while (std::getline(in, line)) {
            for (char &c : line)
                if (c == '\t' || c == ',')
                    c = ' ';
            simple_instr *s = read_line(line);
            if (s == nullptr)
                continue;
            s->prev = tail;
            s->next = nullptr;
            (tail != nullptr ? tail->next : list) = s;
            tail = s;
        }
    }
    ~listing_reader()
    {
        while (list != nullptr) {
            simple_instr *next = list->next;
            free_instr(list);
            list = next;
        }
        for (auto &e : regs_)
            delete e.second->var;
    }
    listing_reader(const listing_reader &) = delete;
    listing_reader &operator=(const listing_reader &) = delete;

    simple_reg *reg(const std::string &name) { return regs_.at(name).get(); }
    simple_sym *label(const std::string &name) { return sym(name, LABEL_SYM); }
    simple_type *type(const std::string &text) { return type_of(text); }
    // The instruction at a position of the list, from 1 as the checker counts.
    simple_instr *at(unsigned position)
    {
        simple_instr *s = list;
        while (s != nullptr && --position > 0)
            s = s->next;
        return s;
    }

private:
    std::map<std::string, std::unique_ptr<simple_type>> types_;
    std::map<std::string, std::unique_ptr<simple_reg>> regs_;
    std::map<std::string, std::unique_ptr<simple_sym>> syms_;
    std::vector<std::unique_ptr<char[]>> names_;

    static std::vector<std::string> words(const std::string &line)
    {
        std::vector<std::string> w;
        std::istringstream in(line);
        std::string t;
        while (in >> t)
            w.push_back(t);
        return w;
    }

    char *keep(const std::string &s)
    {
        names_.emplace_back(new char[s.size() + 1]);
        memcpy(names_.back().get(), s.c_str(), s.size() + 1);
        return names_.back().get();
    }

    // "(s.32)" or "s.32".
    simple_type *type_of(std::string text)
    {
        if (!text.empty() && text.front() == '(')
            text = text.substr(1, text.size() - 2);
        auto &t = types_[text];
        if (!t) {
            static const char letters[] = "vsufar";
            t.reset(new simple_type());
            t->base = (simple_type_base)(strchr(letters, text[0]) - letters);
            t->len = atoi(text.c_str() + 2);
            t->vorl_type = t.get(); // a stand-in: the checker only asks it is set
        }
        return t.get();
    }

    simple_sym *sym(const std::string &name, sym_kind kind)
    {
        auto &s = syms_[name];
        if (!s) {
            s.reset(new simple_sym());
            s->kind = kind;
            s->name = keep(name);
            s->type = type_of("v.0");
            s->vorl_sym = s.get();
        }
        return s.get();
    }

    simple_reg *reg_of(const std::string &name, simple_type *t)
    {
        auto &r = regs_[name];
        if (!r) {
            r.reset(new simple_reg());
            r->kind = name[0] == 'r' ? PSEUDO_REG : name[0] == 't' ? TEMP_REG : MACHINE_REG;
            r->num = atoi(name.c_str() + 1);
            r->var = new simple_sym{VAR_SYM, keep(name), t, nullptr};
        }
        return r.get();
    }

    static std::string strip_star(const std::string &w)
    {
        return !w.empty() && w[0] == '*' ? w.substr(1) : w;
    }

    simple_instr *read_line(const std::string &line)
    {
        std::vector<std::string> w = words(line);
        if (w.empty())
            return nullptr;
        if (w[0] == "decl") {
            reg_of(w[1], type_of(w[2]));
            return nullptr;
        }
        if (w.size() == 1 && w[0].back() == ':') {
            simple_instr *s = new_instr(LABEL_OP, type_of("v.0"));
            s->u.label.lab = sym(w[0].substr(0, w[0].size() - 1), LABEL_SYM);
            return s;
        }
        simple_op op = LAST_OP;
        for (int k = 0; k < LAST_OP; k++) {
            std::string name = simple_op_name((simple_op)k);
            while (name.back() == ' ')
                name.pop_back();
            if (name == w[0])
                op = (simple_op)k;
        }
        EXPECT_NE(op, LAST_OP) << "unknown opcode in: " << line;
        if (op == LAST_OP)
            return nullptr;
        size_t i = 1;
        simple_type *t = type_of("v.0");
        if (i < w.size() && w[i][0] == '(' && w[i].back() == ')' && w[i].find('.') != std::string::npos)
            t = type_of(w[i++]);
        simple_instr *s = new_instr(op, t);
        // Registers first named by an untyped line (ret, branches, stores)
        // are taken as (s.32).
        simple_type *rt = t->base == VOID_TYPE ? type_of("s.32") : t;
        auto r = [&](const std::string &name) { return reg_of(strip_star(name), rt); };
        // Operands after "dst =", when there is a destination.
        simple_reg *dst = nullptr;
        if (i + 1 < w.size() && w[i + 1] == "=" && op != STR_OP && op != MCPY_OP) {
            dst = r(w[i]);
            i += 2;
        }
        // Parentheses only group (call arguments, mbr ranges and tables).
        std::vector<std::string> rest;
        for (size_t k = i; k < w.size(); k++) {
            std::string v;
            for (char c : w[k])
                if (c != '(' && c != ')')
                    v += c;
            if (!v.empty())
                rest.push_back(v);
        }
        switch (simple_op_format(op)) {
        case BASE_FORM:
            s->u.base.dst = dst;
            if (op == STR_OP || op == MCPY_OP) { // *a = b, *a = *b
                s->u.base.src1 = reg_of(strip_star(rest.at(0)), type_of("a.64"));
                s->u.base.src2 = reg_of(strip_star(rest.at(2)),
                                        op == MCPY_OP ? type_of("a.64") : rt);
            } else if (op == LOAD_OP) {
                s->u.base.src1 = reg_of(strip_star(rest.at(0)), type_of("a.64"));
            } else {
                if (rest.size() > 0) s->u.base.src1 = r(rest[0]);
                if (rest.size() > 1) s->u.base.src2 = r(rest[1]);
            }
            break;
        case BJ_FORM:
            if (op != JMP_OP)
                s->u.bj.src = r(rest.at(0));
            s->u.bj.target = sym(rest.back(), LABEL_SYM);
            break;
        case LDC_FORM:
            s->u.ldc.dst = dst;
            if (rest.at(0)[0] == '&') {
                s->u.ldc.value.format = IMMED_SYMBOL;
                s->u.ldc.value.u.s.symbol = sym(rest[0].substr(1), VAR_SYM);
                s->u.ldc.value.u.s.offset = atoi(rest.at(2).c_str()) * (rest.at(1) == "-" ? -1 : 1);
            } else if (rest[0].find('.') != std::string::npos) {
                s->u.ldc.value.format = IMMED_FLOAT;
                s->u.ldc.value.u.fval = atof(rest[0].c_str());
            } else {
                s->u.ldc.value.format = IMMED_INT;
                s->u.ldc.value.u.ival = atol(rest[0].c_str());
            }
            break;
        case CALL_FORM: { // *proc ( args )
            s->u.call.dst = dst;
            s->u.call.proc = reg_of(strip_star(rest.at(0)), type_of("a.64"));
            std::vector<simple_reg *> args;
            for (size_t k = 1; k < rest.size(); k++)
                args.push_back(r(rest[k]));
            s->u.call.nargs = (unsigned)args.size();
            s->u.call.args = new simple_reg *[args.empty() ? 1 : args.size()];
            std::copy(args.begin(), args.end(), s->u.call.args);
            break;
        }
        case MBR_FORM: { // src (lo to hi) def (targets), or src ( ) def
            s->u.mbr.src = r(rest.at(0));
            bool table = rest.size() > 2;
            s->u.mbr.offset = table ? atoi(rest.at(1).c_str()) : 0;
            s->u.mbr.deflab = sym(rest.at(table ? 4 : 1), LABEL_SYM);
            std::vector<simple_sym *> targets;
            for (size_t k = 5; k < rest.size(); k++)
                targets.push_back(sym(rest[k], LABEL_SYM));
            s->u.mbr.ntargets = (unsigned)targets.size();
            s->u.mbr.targets = new simple_sym *[targets.empty() ? 1 : targets.size()];
            std::copy(targets.begin(), targets.end(), s->u.mbr.targets);
            break;
        }
        default:
            break;
        }
        return s;
    }
};

#endif // TESTS_SIMPLE_LISTING_READER_H
