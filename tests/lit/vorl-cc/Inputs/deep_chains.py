# Writes a C function f whose return value is one chain of N links of the
# kind named: deep_chains.py KIND N.
import sys

kind, n = sys.argv[1], int(sys.argv[2])
params = 'int x, int y, int *p'
chains = {
    'sum': lambda: '+'.join(['x'] * n),                        # ((x+x)+x)+...
    'mixed': lambda: 'x' + ''.join('-+'[i % 2] + 'x' for i in range(n - 1)),
    'compare': lambda: '<'.join(['x'] * n),                    # ((x<x)<x)<...
    'comma': lambda: '(' + 'x++,' * (n - 1) + 'x)',
    'assign': lambda: '=' .join('xy'[i % 2] for i in range(n)) + '=3',   # x=(y=(x=...))
    'store': lambda: '*p=' * n + 'x',                          # *p=(*p=(...))
    'compound': lambda: ''.join('xy'[i % 2] + '+=' for i in range(n)) + '1',   # x+=(y+=(...))
    'complement': lambda: '~' * n + 'x',
    'negate': lambda: '- ' * n + 'x',
    'not': lambda: '!' * n + 'x',
    'cast': lambda: '(int)(long)' * (n // 2) + 'x',
    'cond-false': lambda: 'x?y:' * n + 'x',                    # x?y:(x?y:(...))
    'cond-true': lambda: 'x?' * n + 'y' + ':x' * n,            # x?(x?(...):x):x
    'cond-cond': lambda: '(' * n + 'x' + '?y:x)' * n,          # ((x?y:x)?y:x)?...
    'and': lambda: '&&'.join(['x'] * n),
    'or': lambda: '||'.join(['x'] * n),
}
print('int f(%s) { return %s; }' % (params, chains[kind]()))
