// Every statement is preceded by a mark with a "line" annotation naming
// its line and file, so diagnostics name the C source line: loop
// conditions and increments get their own marks, #line renames the file,
// and statements from a macro take the line where the macro is used.
// REQUIRES: vorl-cc, vorl-dump, vorl-simple
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-dump %t.vorl | FileCheck %s
// RUN: vorl-simple %t.vorl > /dev/null
#define TWICE(x) ((x) + (x))

int lines(int n)
{
    // CHECK-LABEL: PROC P:lines
    // CHECK:      mrk
    // CHECK-NEXT:   ["line": [[@LINE+2]] "{{.*}}lines.c"]
    // CHECK-NEXT: ldc {{.*}} lines.s = 0
    int s = 0;
    // CHECK:      mrk
    // CHECK-NEXT:   ["line": [[@LINE+5]] "{{.*}}lines.c"]
    // CHECK-NEXT: ldc {{.*}} lines.i = 0
    // CHECK-NEXT: lab
    // CHECK-NEXT: mrk
    // CHECK-NEXT:   ["line": [[@LINE+2]] "{{.*}}lines.c"]
    for (int i = 0;
         i < n;
         // CHECK:      sl
         // CHECK-NEXT: bfalse
         // CHECK-NEXT: mrk
         // CHECK-NEXT:   ["line": [[@LINE+6]] "{{.*}}lines.c"]
         // CHECK-NEXT: ldc {{.*}} = 3
         // CHECK-NEXT: add {{.*}} lines.s = lines.s, nd#{{[0-9]+}}
         // CHECK-NEXT: mrk
         // CHECK-NEXT:   ["line": [[@LINE+1]] "{{.*}}lines.c"]
         i++)
        s += 3;
    // CHECK:      mrk
    // CHECK-NEXT:   ["line": [[@LINE+2]] "{{.*}}lines.c"]
    // CHECK-NEXT: add {{.*}} lines.s = lines.n, lines.n
    s = TWICE(n);
#line 500 "renamed.c"
    // CHECK:      mrk
    // CHECK-NEXT:   ["line": 503 "renamed.c"]
    // CHECK-NEXT: ret  lines.s
    return s;
}
