#!/usr/bin/env python3
"""Speed and memory of the tools, side by side with the LLVM 14 anchors.

  bench/ir_bench.py [--build DIR] [--runs K] [--sizes N,N,...] [--big-only]
                    [--chain-only] [--keep DIR]

Builds the inputs with gen_inputs.py in a scratch folder (or DIR with
--keep), then:

 * the big program (2,000 functions, ~110k lines): vorl-cc against
   `clang-14 -fsyntax-only`; the vorl-simple round trip (in.vorl out.vorl,
   listing to a file) and its print only (in.vorl, listing to a file),
   vorl-dump and vorl-to-c against `llvm-dis-14` of the same program's
   clang -O0 bitcode. The commands run in turn, K rounds (default 3), so
   that a busy machine slows each of them alike; the figure kept for each
   is the median processor time (user + system) and the largest peak
   resident memory.
 * one function of N statements (default 10k, 100k, 1M): vorl-cc,
   vorl-simple (round trip) and vorl-to-c, each once per round (one round
   for 1M), in microseconds per listing instruction (the tab-led lines of
   the listing), and peak memory per listing instruction: of the whole
   run, and over the peak of the same round trip on a function of one
   statement (what the program and its tables take before any procedure
   grows: a few MB, most of the figure at 10k).

Nothing here is a test: it prints figures, and bench/RESULTS.md keeps the
latest ones with the command that gave them.
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def run(cmd, stdout_path=None):
    """Runs cmd; returns (seconds, peak RSS in bytes). Fails loudly.

    The time is the processor time of the command (user + system): on a
    machine shared with other work it varies far less than the wall time.
    The peak comes from GNU time rather than from our own wait: a child
    forked from this Python process starts with the interpreter's memory,
    which would hide the small peaks of the tools. The time is what the
    system counted for the waited children (GNU time and the command; time
    itself takes a millisecond or so), to the microsecond: GNU time prints
    hundredths, and a 10k run lasts two or three of them."""
    out = open(stdout_path, 'wb') if stdout_path else subprocess.DEVNULL
    with tempfile.NamedTemporaryFile('r') as figures:
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        proc = subprocess.run(['/usr/bin/time', '-f', '%M', '-o', figures.name] + cmd,
                              stdout=out, stderr=subprocess.PIPE)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        peak_kb = figures.read().split()[-1]
    if stdout_path:
        out.close()
    if proc.returncode != 0:
        sys.exit(f'ir_bench: {" ".join(cmd)} failed ({proc.returncode}):\n'
                 + proc.stderr.decode(errors='replace'))
    secs = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return secs, int(peak_kb) * 1024


def gen(work, kind, arg, name):
    path = os.path.join(work, name)
    with open(path, 'w') as f:
        subprocess.run([sys.executable, os.path.join(HERE, 'gen_inputs.py'),
                        kind, str(arg)], stdout=f, check=True)
    return path


def listing_instructions(path):
    with open(path, 'rb') as f:
        return sum(1 for line in f if line.startswith(b'\t'))


def rounds(commands, k):
    """commands: name -> (argv, stdout path). Runs them in turn, k rounds."""
    times = {name: [] for name in commands}
    peaks = {name: 0 for name in commands}
    for _ in range(k):
        for name, (argv, out) in commands.items():
            secs, rss = run(argv, out)
            times[name].append(secs)
            peaks[name] = max(peaks[name], rss)
    return {n: statistics.median(t) for n, t in times.items()}, peaks


def mb(b):
    return f'{b / 1e6:.1f} MB'


def bench_big(tools, work, k):
    c = gen(work, 'big', 2000, 'big.c')
    bc = os.path.join(work, 'big.bc')
    vorl = os.path.join(work, 'big.vorl')
    subprocess.run(['clang-14', '-O0', '-emit-llvm', '-c', c, '-o', bc],
                   check=True)
    run([tools['cc'], c, '-o', vorl])
    listing = os.path.join(work, 'big.lst')
    commands = {
        'clang-14 -fsyntax-only': (['clang-14', '-fsyntax-only', c], None),
        'vorl-cc': ([tools['cc'], c, '-o', os.path.join(work, 'cc.vorl')], None),
        'llvm-dis-14': (['llvm-dis-14', bc, '-o', os.path.join(work, 'big.ll')], None),
        'vorl-simple round trip': ([tools['simple'], vorl,
                                    os.path.join(work, 'out.vorl')], listing),
        'vorl-simple print only': ([tools['simple'], vorl],
                                   os.path.join(work, 'print.lst')),
        'vorl-dump': ([tools['dump'], vorl], os.path.join(work, 'big.dump')),
        'vorl-to-c': ([tools['to_c'], vorl, '-o', os.path.join(work, 'back.c')], None),
    }
    med, peak = rounds(commands, k)
    n = listing_instructions(listing)
    anchor = {'vorl-cc': 'clang-14 -fsyntax-only'}
    print(f'big program: {os.path.getsize(c) // 1000} kB of C, '
          f'{n} listing instructions, {k} rounds (median user + system time)')
    print(f'  {"command":26} {"time":>8} {"vs anchor":>16} {"peak RSS":>10}')
    for name in commands:
        ref = anchor.get(name, 'llvm-dis-14')
        ratio = '' if name in ('llvm-dis-14', 'clang-14 -fsyntax-only') \
            else f'{med[name] / med[ref]:.2f}x {ref.split()[0]}'
        print(f'  {name:26} {med[name]:7.2f}s {ratio:>16} {mb(peak[name]):>10}')


def bench_chain(tools, work, sizes, k):
    print('one function of N statements: time and peak memory per listing '
          'instruction')
    one = gen(work, 'chain', 1, 'chain1.c')
    one_vorl = os.path.join(work, 'chain1.vorl')
    run([tools['cc'], one, '-o', one_vorl])
    _, base = rounds({'simple': ([tools['simple'], one_vorl,
                                  os.path.join(work, 'chain1.out.vorl')],
                                 os.path.join(work, 'chain1.lst'))}, 3)
    print(f'  (the round trip of one statement peaks at {mb(base["simple"])}; '
          f'"net" is the peak over it)')
    print(f'  {"N":>8} {"instrs":>9}  {"clang parse":>11}  {"vorl-cc":>17}  '
          f'{"vorl-simple":>36}  {"vorl-to-c":>17}')
    for n in sizes:
        c = gen(work, 'chain', n, f'chain{n}.c')
        vorl = os.path.join(work, f'chain{n}.vorl')
        listing = os.path.join(work, f'chain{n}.lst')
        commands = {
            'parse': (['clang-14', '-fsyntax-only', c], None),
            'cc': ([tools['cc'], c, '-o', vorl], None),
            'simple': ([tools['simple'], vorl,
                        os.path.join(work, f'chain{n}.out.vorl')], listing),
            'to_c': ([tools['to_c'], vorl, '-o', os.path.join(work, f'chain{n}.back.c')], None),
        }
        med, peak = rounds(commands, k if n < 1000000 else 1)
        ins = listing_instructions(listing)
        us = {name: med[name] * 1e6 / ins for name in med}
        bpi = {name: peak[name] / ins for name in peak}
        net = (peak['simple'] - base['simple']) / ins
        print(f'  {n:>8} {ins:>9}  {med["parse"]:10.2f}s  '
              f'{us["cc"]:5.2f} us {mb(peak["cc"]):>8}  '
              f'{us["simple"]:5.2f} us {mb(peak["simple"]):>8} {bpi["simple"]:5.0f} B/i '
              f'{net:4.0f} net  '
              f'{us["to_c"]:5.2f} us {mb(peak["to_c"]):>8}')
        for p in (vorl, listing):
            os.remove(p)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--build', default='build')
    ap.add_argument('--runs', type=int, default=3)
    ap.add_argument('--sizes', default='10000,100000,1000000')
    ap.add_argument('--big-only', action='store_true')
    ap.add_argument('--chain-only', action='store_true')
    ap.add_argument('--keep', help='build the inputs in this folder and keep them')
    args = ap.parse_args()
    b = args.build
    tools = {'cc': f'{b}/tools/vorl-cc/vorl-cc', 'simple': f'{b}/pass/vorl-simple',
             'dump': f'{b}/tools/vorl-dump/vorl-dump',
             'to_c': f'{b}/tools/vorl-to-c/vorl-to-c'}
    for t in list(tools.values()) + [shutil.which('clang-14'), shutil.which('llvm-dis-14')]:
        if not t or not os.access(t, os.X_OK):
            sys.exit(f'ir_bench: missing {t or "clang-14 or llvm-dis-14"}')
    tools = {k: os.path.abspath(v) for k, v in tools.items()}
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
        work = args.keep
    else:
        work = tempfile.mkdtemp(prefix='ir_bench.')
    try:
        if not args.chain_only:
            bench_big(tools, work, args.runs)
        if not args.big_only:
            bench_chain(tools, work, [int(s) for s in args.sizes.split(',')], args.runs)
    finally:
        if not args.keep:
            shutil.rmtree(work)


if __name__ == '__main__':
    main()
