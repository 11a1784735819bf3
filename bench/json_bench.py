#!/usr/bin/env python3
"""What the JSON form of the lists costs, on the big program of ir_bench.py.

  bench/json_bench.py [--build DIR] [--runs K] [--functions N] [--keep DIR]

Builds the 2,000-function program (gen_inputs.py big), compiles it with
vorl-cc, then runs in turn, K rounds (default 3), median wall time and the
largest peak memory of each:

  plain      vorl-simple big.vorl out.vorl > listing   (the round trip)
  json       vorl-hook-json_identity big.vorl out.vorl > listing
             (the same, each list also written as JSON, parsed and read
             back in the process: the cost of the form itself)
  opt        vorl-opt big.vorl out.vorl                 (round trip, no listing)
  filter     vorl-opt -filter cat big.vorl out.vorl     (with a command per
             procedure: the form's cost plus starting 2,000 processes)
  spawn      /bin/true started as many times as there are procedures (the
             filter's own start-up, to tell apart from the form's cost)

and prints json / plain, the goal being at most 2, and filter / opt with the
share the start-ups take. The written programs are compared but for their
history. Nothing here is a test.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from ir_bench import gen, mb, rounds  # noqa: E402


def dump_without_history(dump, path):
    text = subprocess.run([dump, path], capture_output=True, check=True).stdout.decode()
    return [l for l in text.splitlines()
            if '"history"' not in l and '"version_history"' not in l and path not in l]


def spawn_time(n):
    start = time.perf_counter()
    for _ in range(n):
        subprocess.run(['/bin/true'])
    return time.perf_counter() - start


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--build', default=os.environ.get('VORL_BUILD_DIR', 'build'))
    ap.add_argument('--runs', type=int, default=3)
    ap.add_argument('--functions', type=int, default=2000)
    ap.add_argument('--keep', metavar='DIR')
    args = ap.parse_args()
    b = os.path.abspath(args.build)
    tools = {'cc': f'{b}/tools/vorl-cc/vorl-cc', 'simple': f'{b}/pass/vorl-simple',
             'json': f'{b}/tests/pass/hooks/vorl-hook-json_identity',
             'opt': f'{b}/tools/vorl-opt/vorl-opt', 'dump': f'{b}/tools/vorl-dump/vorl-dump'}
    for name, path in tools.items():
        if not os.access(path, os.X_OK):
            sys.exit(f'json_bench: no {name} program at {path} (build the tests too)')
    work = args.keep or tempfile.mkdtemp(prefix='json_bench.')
    os.makedirs(work, exist_ok=True)
    try:
        src = gen(work, 'big', args.functions, 'big.c')
        big = os.path.join(work, 'big.vorl')
        subprocess.run([tools['cc'], src, '-o', big], check=True)
        w = lambda name: os.path.join(work, name)
        commands = {
            'plain': ([tools['simple'], big, w('plain.vorl')], w('plain.lst')),
            'json': ([tools['json'], big, w('json.vorl')], w('json.lst')),
            'opt': ([tools['opt'], big, w('opt.vorl')], None),
            'filter': ([tools['opt'], '-filter', 'cat', big, w('filter.vorl')], None),
        }
        times, peaks = rounds(commands, args.runs)
        procs = sum(1 for l in open(w('plain.lst')) if l.startswith('Procedure '))
        spawn = spawn_time(procs)

        same = dump_without_history(tools['dump'], w('plain.vorl')) == \
            dump_without_history(tools['dump'], w('json.vorl')) == \
            dump_without_history(tools['dump'], w('filter.vorl'))
        listings = open(w('plain.lst'), 'rb').read() == open(w('json.lst'), 'rb').read()
        print(f'big program: {args.functions} functions, {procs} procedures; '
              f'median of {args.runs} rounds')
        for name in commands:
            print(f'  {name:7s} {times[name]:7.2f} s  peak {mb(peaks[name])}')
        print(f'  spawn   {spawn:7.2f} s  ({procs} starts of /bin/true)')
        print(f'json round trip / plain round trip: {times["json"] / times["plain"]:.2f} '
              f'(goal: at most 2)')
        rest = times['filter'] - spawn
        print(f'-filter cat / identity: {times["filter"] / times["opt"]:.2f}; '
              f'without the {procs} start-ups: {rest / times["opt"]:.2f}')
        print(f'written programs the same but for history: {"yes" if same else "NO"}; '
              f'listings the same: {"yes" if listings else "NO"}')
        if not (same and listings):
            sys.exit(1)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
