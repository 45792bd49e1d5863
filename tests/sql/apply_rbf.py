#!/usr/bin/env python3
"""Prints apply_rbf.expected: the RBF model of apply_rbf.sql worked out by hand.

prediction = mean + sum over centers of w * exp(-D/n), where D sums
(c - x)^2 / u over the numeric dimensions present (u the region's variance,
the root's where the region's is 0) and (c_k - 1)^2 for the observed
category k, and n counts the dimensions present (a categorical field counts
all its categories). Fewer than a quarter of the dimensions: no prediction.
A record whose leaf is a constant region gets the constant. The root's
direction is (1, 0, 0, 0): x > 0 goes to region 2, else to region 3.

With --warnings it prints apply_rbf.warnings instead: a category that the
model does not list is reported by a call that scores its record, once per
statement and call: the query has four calls, two per column, of which the
second runs only when the first gives a value. Record 8 is scored by a
statement of its own.
"""
import math
import sys

MEAN = 5.0
CATEGORIES = ["a", "b"]
# name: (weight, centers [x, z, k=a, k=b], variances)
ROOT = (1.5, [0, 0, 0.5, 0.5], [1, 4, 1, 1])
LEAF2 = (-0.5, [2, 1, 1, 0], [1, 0, 1, 1])
CONSTANT3 = 3.25

POINTS = [  # id, x, z, k
    (1, 1.0, 2.0, "a"),
    (2, -1.0, 0.0, "b"),
    (3, 0.5, None, None),
    (4, None, None, "a"),
    (5, None, 1.0, None),
    (6, None, None, None),
    (7, 3.0, -1.0, "c"),
    (8, None, None, "d"),
]
WARNING = ("Warning: SQLSTATE 01HM0: W 3261: The value {} is not among the values of the field k "
           "in the RBF model; the field counts as missing.")


def basis(region, x, z, k, n):
    weight, c, u = region
    d = 0.0
    for dim, v in ((0, x), (1, z)):
        if v is not None:
            unit = u[dim] if u[dim] > 0 else ROOT[2][dim]
            d += (c[dim] - v) ** 2 / unit
    if k in CATEGORIES:
        d += (c[2 + CATEGORIES.index(k)] - 1) ** 2
    return weight * math.exp(-d / n)


def score(x, z, k):
    n = (x is not None) + (z is not None) + (2 if k in CATEGORIES else 0)
    if n / 4 < 0.25:
        return None, None
    side = 1 if x is not None and x > 0 else 2  # (x - 0) * 1 > 0
    if side == 2:
        return CONSTANT3, 3
    return MEAN + basis(ROOT, x, z, k, n) + basis(LEAF2, x, z, k, n), 2


STATEMENTS = [[p for p in POINTS if p[0] < 8], [p for p in POINTS if p[0] == 8]]
for statement in STATEMENTS:
    warned = set()
    for pid, x, z, k in statement:
        value, region = score(x, z, k)
        if sys.argv[1:] == ["--warnings"]:
            calls = ["value test"] + ([] if value is None else ["value"])
            calls += ["region test"] + ([] if region is None else ["region"])
            if k is not None and k not in CATEGORIES:
                for call in calls:
                    if call not in warned:
                        warned.add(call)
                        print(WARNING.format(k))
            continue
        shown = "NULL" if value is None else str(math.floor(value * 1000 + 0.5))
        print(f"{pid}|{shown}|{'NULL' if region is None else region}")
