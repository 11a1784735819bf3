"""fold.py: local constant folding over the simple form, as a filter.

    vorl-opt -filter "python3 fold.py" in.vorl out.vorl

Within each block, a register known to hold an integer constant (from an
ldc, or a copy of one) makes an operation on constants an ldc of its value;
the ldc of each temporary it used goes (a temporary has one use). As in C,
operands are read at their registers' types (a comparison's own type says
nothing of what it compares), the result wrapped to the instruction's type.
Division by zero, shifts by the width or more, mod and rot stay.
"""
import simple_list as sl


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


OPS = {
    "add": lambda a, b: a + b, "sub": lambda a, b: a - b, "mul": lambda a, b: a * b,
    "and": lambda a, b: a & b, "ior": lambda a, b: a | b, "xor": lambda a, b: a ^ b,
    "div": lambda a, b: trunc_div(a, b) if b else None,
    "rem": lambda a, b: a - b * trunc_div(a, b) if b else None,
    "seq": lambda a, b: int(a == b), "sne": lambda a, b: int(a != b),
    "sl": lambda a, b: int(a < b), "sle": lambda a, b: int(a <= b),
    "neg": lambda a: -a, "not": lambda a: ~a, "cvt": lambda a: a,
}
SHIFTS = {"lsl", "lsr", "asr"}


def integer_type(text):
    """(signed, width) of an integer type text ("s.32", "u.8#1"), else None."""
    if not text or text[0] not in "su":
        return None
    return text[0] == "s", int(text[2:].split("#")[0])


def wrap(value, kind):
    """value as C holds it in an integer of that kind."""
    signed, width = kind
    value &= (1 << width) - 1
    return value - (1 << width) if signed and value >> (width - 1) else value


def evaluate(op, args, kinds):
    if op in SHIFTS:
        a, b = args
        if not 0 <= b < kinds[0][1]:
            return None
        if op == "lsl":
            return a << b
        return wrap(a, (op == "asr", kinds[0][1])) >> b
    return OPS[op](*args)


def fold_block(block, types):
    known = {}        # register -> its constant value, while this block lasts
    made_by = {}      # temporary -> the ldc that writes it
    gone = set()      # ids of the ldc instructions a fold used up
    for ins in block:
        op, kind, dst = ins["opcode"], integer_type(ins.get("type")), ins.get("dst")
        srcs = sl.uses(ins)
        kinds = [integer_type(types.get(s)) for s in srcs]
        value = None
        if op == "ldc" and kind and "int" in ins["value"]:
            value = wrap(ins["value"]["int"], kind)
        elif op == "cpy" and kind and srcs[0] in known and kinds[0] == kind:
            value = known[srcs[0]]
        elif (op in OPS or op in SHIFTS) and kind and dst and all(kinds) and \
                all(s in known for s in srcs) and (op in SHIFTS or len(set(kinds)) == 1):
            value = evaluate(op, [wrap(known[s], k) for s, k in zip(srcs, kinds)], kinds)
            if value is not None:
                value = wrap(value, kind)
                gone.update(id(made_by[s]) for s in srcs if s in made_by)
                # An ldc holds 32 bits as a signed int, wider types whole.
                held = wrap(value, (True, 32 if kind[1] <= 32 else 64))
                folded = {"opcode": "ldc", "type": ins["type"], "dst": dst, "value": {"int": held}}
                ins.clear()
                ins.update(folded)
        for d in sl.defs(ins):
            known.pop(d, None)
            made_by.pop(d, None)
            if value is not None:
                known[d] = value
                if ins["opcode"] == "ldc" and d.startswith("t"):
                    made_by[d] = ins
    return [ins for ins in block if id(ins) not in gone]


def main():
    proc = sl.read()
    types = sl.register_types(proc)
    proc["instructions"] = [ins for block in sl.blocks(proc["instructions"])
                            for ins in fold_block(block, types)]
    sl.write(proc)


if __name__ == "__main__":
    main()
