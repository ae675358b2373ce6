#!/usr/bin/env python3
"""Generates a large directory tree for the scan benchmark.

    gen_tree.py ROOT COUNT [--seed N] [--max-depth D]

Creates exactly COUNT directories below ROOT (ROOT itself not counted), at most D levels deep
(default 10), with a varied fan-out: most directories hold a few subdirectories, some none, a
few are very wide. Along the way it adds empty files (about two per directory), hidden
directories, odd names (spaces, wildcard characters, non-ASCII, long names, a line feed) and a
few symbolic links to directories. The same seed gives the same tree.
"""

import argparse
import os
import random
import sys

ODD_NAMES = [
    "with space",
    "star*name",
    "what?",
    "[bracket]",
    "caf\u00e9",
    "\u65e5\u672c",
    "back\\slash",
    "-dash",
    "x" * 120,
    "line\nfeed",
]


def fan_out(rng, depth, max_depth):
    if depth >= max_depth:
        return 0
    roll = rng.random()
    if roll < 0.30:
        return 0
    if roll < 0.97:
        return rng.randint(1, 7)
    return rng.randint(20, 120)


def name_for(rng, index):
    roll = rng.random()
    if roll < 0.05:
        return "." + "h%d" % index
    if roll < 0.07:
        return "%s%d" % (rng.choice(ODD_NAMES), index)
    return "d%d" % index


def generate(root, count, seed, max_depth):
    rng = random.Random(seed)
    os.makedirs(root, exist_ok=True)
    made = 0
    links = 0
    # Breadth first, so the tree is bushy near the top and the count is met before the depth.
    frontier = [(root, 0)]
    while made < count:
        if not frontier:
            # Every branch ended at a leaf: start again from the top.
            frontier = [(root, 0)]
        next_frontier = []
        for parent, depth in frontier:
            n = fan_out(rng, depth, max_depth)
            if depth == 0:
                n = max(n, 8)
            for _ in range(n):
                if made >= count:
                    break
                path = os.path.join(parent, name_for(rng, made))
                try:
                    os.mkdir(path)
                except FileExistsError:
                    continue
                made += 1
                next_frontier.append((path, depth + 1))
            for f in range(rng.choice((0, 1, 2, 3, 4))):
                open(os.path.join(parent, "f%d" % f), "w").close()
            if links < 50 and rng.random() < 0.001:
                os.symlink(root, os.path.join(parent, "link-to-root"))
                links += 1
            if made >= count:
                break
        frontier = next_frontier
    return made


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("root")
    ap.add_argument("count", type=int)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--max-depth", type=int, default=10)
    args = ap.parse_args()
    made = generate(args.root, args.count, args.seed, args.max_depth)
    print("%s: %d directories" % (args.root, made), file=sys.stderr)


if __name__ == "__main__":
    main()
