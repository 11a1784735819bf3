/* bitset.h: a fixed-size set of small numbers, for the data-flow analyses
 * (liveness, reaching definitions). Word-wise union and difference keep an
 * iteration over a procedure's blocks cheap. */
#ifndef SIMPLE_BITSET_H
#define SIMPLE_BITSET_H

#include <cstddef>
#include <cstdint>
#include <vector>

class simple_bitset {
public:
    simple_bitset() = default;
    explicit simple_bitset(unsigned size) : size_(size), words_((size + 63) / 64, 0) {}

    unsigned size() const { return size_; }
    bool test(unsigned k) const { return k < size_ && (words_[k / 64] >> (k % 64) & 1); }
    void set(unsigned k) { words_[k / 64] |= uint64_t(1) << (k % 64); }
    void reset(unsigned k) { words_[k / 64] &= ~(uint64_t(1) << (k % 64)); }
    /* this |= o; whether anything was added */
    bool unite(const simple_bitset &o)
    {
        bool changed = false;
        for (size_t w = 0; w < words_.size(); w++) {
            uint64_t v = words_[w] | o.words_[w];
            changed |= v != words_[w];
            words_[w] = v;
        }
        return changed;
    }
    /* this = gen | (in & ~kill) */
    void transfer(const simple_bitset &gen, const simple_bitset &in, const simple_bitset &kill)
    {
        for (size_t w = 0; w < words_.size(); w++)
            words_[w] = gen.words_[w] | (in.words_[w] & ~kill.words_[w]);
    }
    bool operator==(const simple_bitset &o) const { return words_ == o.words_; }
    bool operator!=(const simple_bitset &o) const { return !(*this == o); }
    /* The members, in increasing order. */
    std::vector<unsigned> members() const
    {
        std::vector<unsigned> m;
        for (size_t w = 0; w < words_.size(); w++)
            for (uint64_t v = words_[w]; v != 0; v &= v - 1)
                m.push_back((unsigned)(w * 64 + __builtin_ctzll(v)));
        return m;
    }
    unsigned count() const
    {
        unsigned n = 0;
        for (uint64_t v : words_)
            n += (unsigned)__builtin_popcountll(v);
        return n;
    }

private:
    unsigned size_ = 0;
    std::vector<uint64_t> words_;
};

#endif /* SIMPLE_BITSET_H */
