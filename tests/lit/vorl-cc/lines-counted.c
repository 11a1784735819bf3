// Lines counted from one statement to the next agree with clang's own
// numbering: a blank line, a statement over two lines, a loop increment
// marked after its body (a step back), a #line directive and its digraph
// spelling with only code around them, and the same file with its lines
// ended by "\r\n" or by "\r" alone.
// REQUIRES: vorl-cc, vorl-dump
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-dump %t.vorl | FileCheck %s
// RUN: sed 's/$/\r/' %s > %t.crlf.c
// RUN: vorl-cc %t.crlf.c -o %t.crlf.vorl
// RUN: vorl-dump %t.crlf.vorl | FileCheck %s
// RUN: tr '\n' '\r' < %s > %t.cr.c
// RUN: vorl-cc %t.cr.c -o %t.cr.vorl
// RUN: vorl-dump %t.cr.vorl | FileCheck %s
int counted(int n)
{
    int s = 0;

        s = s +
            n;
    for (s = 1; s < n;
         s++)
        s += 2;
#line 700 "moved.c"
    s -= 1;
  %:line 800
    s -= 2;
    return s;
}
// CHECK-LABEL: PROC P:counted
// CHECK:      mrk
// CHECK-NEXT:   ["line": 17 "{{[^"]*}}"]
// CHECK:      mrk
// CHECK-NEXT:   ["line": 19 "{{[^"]*}}"]
// CHECK:      mrk
// CHECK-NEXT:   ["line": 21 "{{[^"]*}}"]
// CHECK:      mrk
// CHECK-NEXT:   ["line": 21 "{{[^"]*}}"]
// CHECK:      mrk
// CHECK-NEXT:   ["line": 23 "{{[^"]*}}"]
// CHECK:      mrk
// CHECK-NEXT:   ["line": 22 "{{[^"]*}}"]
// CHECK:      mrk
// CHECK-NEXT:   ["line": 700 "moved.c"]
// CHECK:      mrk
// CHECK-NEXT:   ["line": 800 "moved.c"]
// CHECK:      mrk
// CHECK-NEXT:   ["line": 801 "moved.c"]
// CHECK-NOT:  mrk
