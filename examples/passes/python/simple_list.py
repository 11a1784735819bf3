"""simple_list: one procedure's simple list in its JSON form, for filters.

vorl-opt -filter "python3 pass.py" writes each procedure to the filter's
standard input as one JSON object (docs/simple-json.md) and reads the new
list from its standard output. This module reads and writes that object and
answers the questions most passes ask of it: which registers an instruction
reads and writes, where it may jump, and the basic blocks of the list with
their successors. It uses the standard library only.

    import simple_list as sl
    proc = sl.read()
    for block in sl.blocks(proc["instructions"]):
        ...
    sl.write(proc)
"""
import json
import sys

# Opcodes after which control does not simply go on to the next instruction.
BRANCHES = {"jmp", "btru", "bfls", "mbr", "ret"}
# Opcodes whose only effect is the value they write: without a use of that
# value they can go. div, rem and mod may trap and load may read a device,
# so they are not among them.
PURE = {"cpy", "cvt", "neg", "not", "add", "sub", "mul", "and", "ior", "xor",
        "asr", "lsl", "lsr", "rot", "seq", "sne", "sl", "sle", "ldc"}
_SOURCE_FIELDS = ("src1", "src2", "src", "proc")


def read(stream=None):
    """The procedure object on stream (standard input by default)."""
    return json.load(stream or sys.stdin)


def write(proc, stream=None):
    """Writes the procedure object to stream (standard output by default)."""
    out = stream or sys.stdout
    json.dump(proc, out, indent=None, separators=(", ", ": "))
    out.write("\n")


def uses(ins):
    """The registers ins reads, in order ("r1", "t2", ...)."""
    regs = [ins[f] for f in _SOURCE_FIELDS if ins.get(f) is not None]
    return regs + list(ins.get("args", []))


def defs(ins):
    """The registers ins writes: its destination, if it has one."""
    return [ins["dst"]] if ins.get("dst") is not None else []


def targets(ins):
    """The labels ins may jump to."""
    op = ins["opcode"]
    if op in ("jmp", "btru", "bfls"):
        return [ins["target"]]
    if op == "mbr":
        return [ins["deflab"]] + list(ins["targets"])
    return []


def falls_through(ins):
    """Whether control may go on from ins to the next instruction."""
    return ins["opcode"] not in ("jmp", "mbr", "ret")


def blocks(instrs):
    """The basic blocks of a list of instructions, as lists of the same
    instruction objects, in order: a block starts at a label and after a
    branch. (A call does not end a block here: control comes back to the
    next instruction, and the call's result may be used there.)"""
    result, current = [], []
    for ins in instrs:
        if ins["opcode"] == "lab" and current:
            result.append(current)
            current = []
        current.append(ins)
        if ins["opcode"] in BRANCHES:
            result.append(current)
            current = []
    if current:
        result.append(current)
    return result


def successors(block_list):
    """For each block (by index), the indexes of the blocks control may go
    to next."""
    at_label = {b[0]["lab"]: k for k, b in enumerate(block_list) if b[0]["opcode"] == "lab"}
    succ = []
    for k, block in enumerate(block_list):
        last = block[-1]
        nxt = [at_label[t] for t in targets(last) if t in at_label]
        if falls_through(last) and k + 1 < len(block_list):
            nxt.append(k + 1)
        succ.append(sorted(set(nxt)))
    return succ


def register_types(proc):
    """A map from each declared register's name ("r1") to its type."""
    letters = {"pseudo": "r", "temp": "t", "machine": "m"}
    return {letters[r["kind"]] + str(r["number"]): r.get("type") for r in proc["registers"]}


def new_register(proc, kind, type_text):
    """Declares a register of a number the list does not use and returns
    its name; vorl-opt makes it a new register ("pseudo" becomes a new
    local variable, "temp" a new temporary)."""
    number = 1 + max([r["number"] for r in proc["registers"]] + [0])
    proc["registers"].append({"kind": kind, "number": number, "type": type_text})
    return {"pseudo": "r", "temp": "t"}[kind] + str(number)
