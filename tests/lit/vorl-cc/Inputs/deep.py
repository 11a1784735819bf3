# Writes a C file with very deep syntax: a sum of 20,000 terms, an
# else-if chain of 3,000 links, 200 nested parentheses.
print('int sum(int x) { return ' + ' + '.join(['x'] * 20000) + '; }')
print('int chain(int x) {')
print('    if (x == 0) return 0;')
for i in range(1, 3000):
    print(f'    else if (x == {i}) return {i * 2};')
print('    return -1;')
print('}')
print('int parens(int x) { return ' + '(' * 200 + 'x' + ')' * 200 + '; }')
