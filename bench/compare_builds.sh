#!/bin/sh
# compare_builds.sh: do two builds of the toolkit give the same outputs?
#
#   bench/compare_builds.sh OLD-BUILD NEW-BUILD FILE.c...
#
# For a change meant to make the tools faster and nothing else. Each C file
# goes through both builds the same way, in two folders under the same
# names (so that the history lines agree): vorl-cc, the vorl-simple round
# trip (its listing and its output file), vorl-dump of both files and
# vorl-to-c. Exit statuses, standard output and standard error must agree,
# and so must the dumps of every file written.
#
# The files are compared through their dumps, not byte by byte: the cached-
# string slot of a name is chosen from the address of its interned copy,
# so two runs of one build already write different slot numbers wherever
# the heap is laid out differently (with address randomisation, always).
# The dump decodes every record and so shows any other difference. With
# address randomisation off (setarch -R) the bytes of one build are stable
# from run to run; the line "bytes" counts the files whose bytes agree.
#
# Prints one line per file that differs and a closing count; exit status 1
# when any differs.
set -u
[ $# -ge 3 ] || { echo "usage: compare_builds.sh OLD-BUILD NEW-BUILD FILE.c..." >&2; exit 2; }
old=$(cd "$1" && pwd); new=$(cd "$2" && pwd); shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_one() {  # build folder src
    b=$1; src=$2
    : > out.txt
    for step in \
        "$b/tools/vorl-cc/vorl-cc in.c -o in.vorl" \
        "$b/pass/vorl-simple in.vorl out.vorl" \
        "$b/tools/vorl-dump/vorl-dump in.vorl" \
        "$b/tools/vorl-dump/vorl-dump out.vorl" \
        "$b/tools/vorl-to-c/vorl-to-c out.vorl -o back.c"; do
        name=$(echo "$step" | sed "s,^$b/[^ ]*/,,")
        echo "== $name" >> out.txt
        setarch -R $step >> out.txt 2>&1
        echo "== status $?" >> out.txt
        [ -f back.c ] && { cat back.c >> out.txt; rm back.c; }
    done
    # The dumps name the file; the folders differ only above it.
    sed -i "s,$b,BUILD,g" out.txt
}

same=0; differ=0; bytes=0
for src in "$@"; do
    for side in old new; do
        mkdir -p "$work/$side"
        cp "$src" "$work/$side/in.c"
        eval b=\$$side
        (cd "$work/$side" && run_one "$b" "$src")
    done
    if cmp -s "$work/old/out.txt" "$work/new/out.txt"; then
        same=$((same + 1))
    else
        differ=$((differ + 1))
        echo "DIFFERS $src"
        diff "$work/old/out.txt" "$work/new/out.txt" | head -5
    fi
    if cmp -s "$work/old/in.vorl" "$work/new/in.vorl" 2>/dev/null &&
       cmp -s "$work/old/out.vorl" "$work/new/out.vorl" 2>/dev/null; then
        bytes=$((bytes + 1))
    fi
    rm -rf "$work/old" "$work/new"
done
echo "$same same, $differ differ; bytes of both files equal for $bytes"
[ "$differ" -eq 0 ]
