"""dce.py: dead-code elimination over the simple form, as a filter.

    vorl-opt -filter "python3 dce.py" in.vorl out.vorl

An instruction whose only effect is the value it writes (simple_list.PURE)
goes when nothing reads that value before it is written again: liveness of
every register over the blocks of the procedure, then one backward walk of
each block. Removing an instruction can make the instructions feeding it
dead too (a temporary it was the one user of), so the whole is repeated
until nothing more goes.
"""
import simple_list as sl


def live_out(block_list, succ):
    """For each block, the registers live when it ends."""
    live_in = [set() for _ in block_list]
    changed = True
    while changed:
        changed = False
        for b in reversed(range(len(block_list))):
            live = set().union(*(live_in[s] for s in succ[b]))
            for ins in reversed(block_list[b]):
                live.difference_update(sl.defs(ins))
                live.update(sl.uses(ins))
            if live != live_in[b]:
                live_in[b] = live
                changed = True
    return [set().union(*(live_in[s] for s in succ[b])) for b in range(len(block_list))]


def sweep(instrs):
    """The instructions that stay after one round; and whether any went."""
    block_list = sl.blocks(instrs)
    outs = live_out(block_list, sl.successors(block_list))
    kept, removed = [], False
    for block, live in zip(block_list, outs):
        live = set(live)
        stay = []
        for ins in reversed(block):
            written = sl.defs(ins)
            if ins["opcode"] in sl.PURE and not any(r in live for r in written):
                removed = True
                continue
            live.difference_update(written)
            live.update(sl.uses(ins))
            stay.append(ins)
        kept.extend(reversed(stay))
    return kept, removed


def main():
    proc = sl.read()
    instrs, removed = proc["instructions"], True
    while removed:
        instrs, removed = sweep(instrs)
    proc["instructions"] = instrs
    sl.write(proc)


if __name__ == "__main__":
    main()
