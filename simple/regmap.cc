/* regmap.cc: register numbering for one procedure, and the machine
 * register classes. See regmap.h for why lookups do not walk lists. */
#include "simple/regmap.h"

#include "simple/simplify.h"

/* Numbers below twice the count of registers entered plus this slack go
 * to the dense array. A stray huge number from a file, or a run of numbers
 * each far above the one before, goes to the hash table instead: the array
 * stays in proportion to the registers it holds. */
static const size_t dense_slack = 4096;

reg_map::reg_map(int sz) : size(sz), dense(sz > 0 ? sz : 0, nullptr), entered(0), nxt(1) {}

reg_map::~reg_map()
{
    empty();
}

/* Numbers entered in the hash table while the array was shorter move into
 * the array once it covers them, so that a lookup needs to look in one
 * place only. Each entry moves once; the array grows by a quarter at
 * least, so the table is scanned only a logarithmic number of times. */
void reg_map::adopt_sparse()
{
    for (auto it = sparse.begin(); it != sparse.end();) {
        if ((size_t)it->first < dense.size()) {
            dense[it->first] = it->second;
            it = sparse.erase(it);
        } else {
            ++it;
        }
    }
}

simple_reg **reg_map::slot(int r, boolean grow)
{
    if (r >= 0 && (size_t)r < dense.size())
        return &dense[r];
    if (r >= 0 && grow && (size_t)r < entered * 2 + dense_slack) {
        /* by a quarter and to the size asked for, not to twice it: the
         * array of a procedure of a million registers is tens of megabytes */
        size_t size = (size_t)r + (size_t)r / 4 + 64;
        dense.reserve(size);
        dense.resize(size, nullptr);
        adopt_sparse();
        return &dense[r];
    }
    return nullptr;
}

void reg_map::set_reg(int r, simple_reg *reg)
{
    if (get_reg(r) != nullptr)
        simple_error("duplicate register in register table");
    simple_reg **s = slot(r, TRUE);
    if (s != nullptr)
        *s = reg;
    else
        sparse[r] = reg;
    entered++;
    if (r >= nxt)
        nxt = r + 1;
}

simple_reg *reg_map::get_reg(int r)
{
    simple_reg **s = slot(r, FALSE);
    if (s != nullptr)
        return *s;
    auto it = sparse.find(r);
    return it == sparse.end() ? nullptr : it->second;
}

/* A register's symbol record belongs to the register when no VORL variable
 * stands for it (a temporary, or a register a hook made and never turned
 * into a variable): it goes with the register, with its formatted name.
 * Records of variables belong to the annotations that attach them. */
static void delete_reg(simple_reg *r)
{
    if (r == nullptr)
        return;
    if (r->var != nullptr && r->var != &released_temp_sym && r->var->vorl_sym == nullptr) {
        free_reg_name(r->var);
        delete r->var;
    }
    delete r;
}

void reg_map::empty()
{
    for (simple_reg *&r : dense) {
        delete_reg(r);
        r = nullptr;
    }
    for (auto &entry : sparse)
        delete_reg(entry.second);
    sparse.clear();
    /* Back to the slots asked for at construction: after one large
     * procedure, every later small one would otherwise walk its array. */
    if (dense.size() > (size_t)(size > 0 ? size : 0)) {
        dense.assign(size > 0 ? size : 0, nullptr);
        dense.shrink_to_fit();
    }
    entered = 0;
    nxt = 1;
}

/* No machine registers in this configuration: each number table holds a
 * single placeholder. */
int num_machine_regs[4] = {0, 0, 0, 0};
simple_reg **machine_regs[4] = {nullptr, nullptr, nullptr, nullptr};
int callee_gpr_regs[] = {0};
int caller_gpr_regs[] = {0};
int callee_fpr_regs[] = {0};
int caller_fpr_regs[] = {0};

void assign_reg_nums(int reg_type, int *regs, simple_type *t)
{
    int n = num_machine_regs[reg_type];
    delete[] machine_regs[reg_type];
    machine_regs[reg_type] = new simple_reg *[n > 0 ? n : 1];
    for (int j = 0; j < n; j++)
        machine_regs[reg_type][j] = new_reg(t, MACHINE_REG, regs[j]);
}

void init_machine_regs()
{
    assign_reg_nums(0, callee_gpr_regs, simple_type_signed);
    assign_reg_nums(1, caller_gpr_regs, simple_type_signed);
    assign_reg_nums(2, callee_fpr_regs, simple_type_double);
    assign_reg_nums(3, caller_fpr_regs, simple_type_double);
}
