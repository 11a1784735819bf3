#!/usr/bin/env python3
"""Prints the nodes and edges of a vorl-cfg drawing, sorted, one a line
("node p0_b1", "edge p0_b1 -> p0_b2"), from its Graphviz text (.dot) or
from the picture dot made of it (.svg, where each node and edge carries
its name in a <title>). Two drawings of one graph print the same."""
import html
import re
import sys


def from_dot(text):
    items = set()
    for m in re.finditer(r"^\s+(p\d+_[bd]\d+) -> (p\d+_[bd]\d+)\b", text, re.M):
        items.add("edge %s -> %s" % m.groups())
    for m in re.finditer(r"^\s+(p\d+_[bd]\d+) \[", text, re.M):
        items.add("node " + m.group(1))
    return items


def from_svg(text):
    items = set()
    for title in re.findall(r"<title>(.*?)</title>", text):
        title = html.unescape(title)
        edge = re.fullmatch(r"(p\d+_[bd]\d+)->(p\d+_[bd]\d+)", title)
        if edge:
            items.add("edge %s -> %s" % edge.groups())
        elif re.fullmatch(r"p\d+_[bd]\d+", title):
            items.add("node " + title)
    return items


path = sys.argv[1]
text = open(path).read()
for line in sorted(from_svg(text) if path.endswith(".svg") else from_dot(text)):
    print(line)
