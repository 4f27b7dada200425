#!/usr/bin/env python3
"""Writes the answers of the differential check into DIR: COUNT random sections (random.N.in) and the
typed-line forms (typed.N.in), each a file of CR-ended answers for one run of the program.

Usage: differential_sections.py DIR [COUNT [SEED]]

The random sections have 1 to 3 areas of 3 to 12 nodes, weights 1 or -1 (sometimes another number),
and coordinates of every kind the program reads: whole numbers, decimals of 1 to 9 digits, exponents
from E-20 to E+7 (second moments up to near the top of the Real range; some overflow), and the &H, &O, %,
& and ! forms. The same SEED gives the same files on every machine."""
import os
import random
import sys

TYPED_FORMS = [
    "", "   ", "1 2 3", "12abc", "1,2", "1 ,", ",", "5-", "abc", '"5"', ".", "-", "+", "E", "E5",
    "1e5", "1D5", "1E+05", "100000!", "1E", "5.", ".5", "-0", "- 2.5 E 1", "&H1F", "&17", "&o17",
    "&HFFFF", "&H10000", "&HFFFF&", "&H 1F", "&O8", "5%", "5&", "5.5%", "1E2%", "40000%", "1E39",
    "1E400", "1E-50", "1234567890123456789", "3.4028235E38", "3.4028236E38", "1.401298E-45",
    "7E-46", "-1.17549435E-38", "16777217", "0.1", "2.5E-1", "99999995", "123456.789",
]


def number(rng):
    kind = rng.randrange(10)
    sign = "-" if rng.random() < 0.3 else ""
    if kind == 0:
        return sign + str(rng.randrange(0, 1000))
    if kind == 1:  # a typed whole-number form
        return rng.choice(["&H%X" % rng.randrange(0, 0x8000), "&O%o" % rng.randrange(0, 0x8000),
                           "%d%%" % rng.randrange(-999, 1000), "%d&" % rng.randrange(-99999, 100000)])
    if kind == 2:
        return sign + "%d!" % rng.randrange(0, 100000)
    digits = rng.randrange(1, 10)
    mantissa = str(rng.randrange(10 ** (digits - 1), 10 ** digits))
    point = rng.randrange(0, digits + 1)
    text = mantissa[:point] + "." + mantissa[point:]
    if kind >= 6:
        text += "E%+d" % rng.randrange(-20, 8)
    return sign + text


def section(rng):
    areas = rng.randrange(1, 4)
    answers = [str(areas)]
    for _ in range(areas):
        nodes = rng.randrange(3, 13)
        weight = "1" if rng.random() < 0.6 else ("-1" if rng.random() < 0.7 else number(rng))
        answers += [str(nodes), weight]
        for _ in range(nodes):
            answers += [number(rng), number(rng)]
    return answers


def main():
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 10)
    os.makedirs(folder, exist_ok=True)
    for i in range(count):
        with open(os.path.join(folder, "random.%d.in" % i), "w", newline="") as f:
            f.write("\r".join(section(rng)) + "\r")
    # Each typed form as a weight and as a coordinate of a unit square; a refused line is answered
    # again by the answers that follow it, so every run ends when the answers do.
    square = ["0", "0", "1", "0", "1", "1", "0", "1"]
    for i, typed in enumerate(TYPED_FORMS):
        with open(os.path.join(folder, "typed.%d.in" % i), "w", newline="") as f:
            f.write("\r".join(["1", "4", typed, "1"] + square + ["1", "4", "1", typed] + square[1:]) + "\r")


main()
