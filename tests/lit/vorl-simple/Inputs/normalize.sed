# What may differ between two runs of a pass that changes nothing: the
# history annotations, the file's own name, and instruction numbers (with
# the padding their printed width takes).
/"history"|"version_history"/d
s/[^ ]*\.[bc]\.vorl/FILE/g
s/^ *[0-9]+:/N:/
s/[0-9]+:/N:/g
s/nd#[0-9]+/nd#N/g
