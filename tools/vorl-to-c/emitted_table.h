/* emitted_table.h: vorl-to-c's record of the instructions of one procedure
 * that it has emitted, and of the temporary each one's value went to.
 *
 * Relies on the instruction's number only as a hint: any instruction, with
 * any number or none, is found again exactly.
 */
#ifndef VORL_TO_C_EMITTED_TABLE_H
#define VORL_TO_C_EMITTED_TABLE_H

#include <cstdint>
#include <vector>

#include "vorl/instruction.h"

/* The instructions of one procedure that have been emitted, each with the
 * number of the temporary that holds its value (0: none yet). A procedure
 * as the tools write it numbers its instructions 1, 2, 3, ..., so an
 * instruction is looked for first at its number in a table made once for
 * the procedure's numbers (12 bytes a number); an instruction without a
 * number, with one beyond the table or one that another instruction took
 * already goes to open addressing over a power-of-two table at most half
 * full (16 bytes a slot). A tree node of a map or set of the standard
 * library costs three to five times that for each of a million
 * instructions. */
class emitted_table {
public:
    /* Makes room for numbers up to top (bounded by the count of
     * instructions, so that odd numbers in a file cost nothing). */
    void expect_numbers(unsigned top, size_t count)
    {
        if (top == 0 || top > 2 * count + 4096) return;
        by_number.assign((size_t)top + 1, nullptr);
        temp_by_number.assign((size_t)top + 1, 0);
    }
    /* The entry of i, or null when i has not been emitted. */
    unsigned *find(instruction *i)
    {
        unsigned n = i->number();
        if (n < by_number.size() && by_number[n] == i) return &temp_by_number[n];
        if (slots.empty()) return nullptr;
        for (size_t k = first(i);; k = (k + 1) & (slots.size() - 1)) {
            if (slots[k].key == i) return &slots[k].temp;
            if (slots[k].key == nullptr) return nullptr;
        }
    }
    /* Enters i, which is not there yet, with no temporary. */
    void enter(instruction *i)
    {
        unsigned n = i->number();
        if (n != 0 && n < by_number.size() && by_number[n] == nullptr) {
            by_number[n] = i;
            return;
        }
        if (2 * (used + 1) > slots.size()) grow();
        size_t k = first(i);
        while (slots[k].key != nullptr) k = (k + 1) & (slots.size() - 1);
        slots[k] = slot{i, 0};
        used++;
    }

private:
    std::vector<instruction *> by_number;
    std::vector<unsigned> temp_by_number;
    struct slot {
        instruction *key;
        unsigned temp;
    };
    std::vector<slot> slots;
    size_t used = 0;

    size_t first(instruction *i) const
    {
        uint64_t h = (uint64_t)(uintptr_t)i * 0x9e3779b97f4a7c15ull;
        return (size_t)(h >> 32) & (slots.size() - 1);
    }
    void grow()
    {
        std::vector<slot> old;
        old.swap(slots);
        slots.assign(old.empty() ? 1024 : 2 * old.size(), slot{nullptr, 0});
        for (const slot &s : old) {
            if (s.key == nullptr) continue;
            size_t k = first(s.key);
            while (slots[k].key != nullptr) k = (k + 1) & (slots.size() - 1);
            slots[k] = s;
        }
    }
};

#endif /* VORL_TO_C_EMITTED_TABLE_H */
