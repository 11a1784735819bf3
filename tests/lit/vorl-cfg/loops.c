// The graph of a loop holding a branch, and of a switch: blocks, edges
// with their labels, the loop's back edge drawn apart, the dominator tree;
// and the picture dot makes of it has the same nodes and edges.
// REQUIRES: vorl-cc, dot
// RUN: vorl-cc %s -o %t.vorl
// RUN: vorl-cfg %t.vorl -dom -o %t.dot
// RUN: FileCheck %s < %t.dot
// RUN: vorl-cfg %t.vorl -dom -o %t.svg
// RUN: python3 %S/Inputs/graph_edges.py %t.dot > %t.dot.txt
// RUN: python3 %S/Inputs/graph_edges.py %t.svg > %t.svg.txt
// RUN: diff %t.dot.txt %t.svg.txt
// RUN: FileCheck --check-prefix=SVG %s < %t.svg.txt
// RUN: vorl-cfg %t.vorl -proc pick | FileCheck --check-prefix=ONE %s

int count(int n)
{
    int odd = 0;
    for (int i = 0; i < n; i++)
        if (i & 1)
            odd++;
    return odd;
}

int pick(int k)
{
    switch (k) {
    case 0: return 10;
    case 1: return 20;
    case 2: return 30;
    }
    return 0;
}

// The loop: B1 sets up, B2 tests (L1), B3 tests the bit, B4 counts, B5
// steps and jumps back to B2, B6 returns.
// CHECK-LABEL: label="Procedure count";
// CHECK: p0_b2 [label="B2\lL1:\l
// CHECK: p0_b0 -> p0_b1;
// CHECK-NEXT: p0_b1 -> p0_b2;
// CHECK-NEXT: p0_b2 -> p0_b6 [label="false"];
// CHECK-NEXT: p0_b2 -> p0_b3 [label="true"];
// CHECK-NEXT: p0_b3 -> p0_b5 [label="false"];
// CHECK-NEXT: p0_b3 -> p0_b4 [label="true"];
// CHECK-NEXT: p0_b4 -> p0_b5;
// CHECK-NEXT: p0_b5 -> p0_b2 [color=red, style=dashed, constraint=false];
// CHECK-NEXT: p0_b6 -> p0_b7;
// CHECK-LABEL: label="Dominators of count";
// CHECK: p0_d2 -> p0_d3;
// CHECK-NEXT: p0_d2 -> p0_d6;
// CHECK-NEXT: p0_d3 -> p0_d4;
// CHECK-NEXT: p0_d3 -> p0_d5;
// The table's edges carry their selector values.
// CHECK-LABEL: label="Procedure pick";
// CHECK: p1_b1 -> p1_b5 [label="default"];
// CHECK-NEXT: p1_b1 -> p1_b2 [label="0"];
// CHECK-NEXT: p1_b1 -> p1_b3 [label="1"];
// CHECK-NEXT: p1_b1 -> p1_b4 [label="2"];

// SVG: edge p0_b5 -> p0_b2
// SVG: edge p0_d2 -> p0_d6
// SVG: node p1_b5

// ONE: label="Procedure pick";
// ONE-NOT: Procedure count
// ONE-NOT: Dominators
