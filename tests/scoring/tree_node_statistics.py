#!/usr/bin/env python3
"""Expected node distributions, apply-output confidences and regression error
sums of the tree test-run tests, computed from the rules on their own."""
import struct


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def cont_bin(x, upper, lower, n=10):
    if upper == lower:
        return max(n - 1, 0)
    if x <= lower:
        return 0
    if x >= upper:
        return n - 1
    return int(f32(f32(f32(x - lower) * n) / f32(upper - lower)))


# The hand-grown tree of twelve records: x < 6.5 -> left (n); else colour
# blue -> blue (n), else rest (y). Colours red 0, green 1, blue 2; n 0, y 1.
rows = [(1, 'red', 'n'), (2, 'green', 'n'), (3, 'blue', 'n'), (4, 'red', 'n'), (5, 'green', 'n'),
        (6, 'blue', 'n'), (7, 'red', 'y'), (8, 'green', 'y'), (9, 'blue', 'n'), (10, 'red', 'y'),
        (11, 'green', 'y'), (12, 'blue', 'n')]
extra = (None, 'red', 'y')  # x missing
colours = {'red': 0, 'green': 1, 'blue': 2}
classes = {'n': 0, 'y': 1}
counts = {'root': (8, 4), 'left': (6, 0), 'right': (2, 4), 'blue': (2, 0), 'rest': (0, 4)}


def path(x, colour):
    """(node, weight) pairs a record passes."""
    out = [('root', 1)]
    if x is None:
        out.append(('left', 1))
        # the second branch has weight 0: right and below count nothing
        return out
    if x < 6.5:
        out.append(('left', 1))
    else:
        out.append(('right', 1))
        out.append(('blue' if colour == 'blue' else 'rest', 1))
    return out


def distributions():
    nodes = {}
    for x, colour, cls in rows + [extra]:
        for node, w in path(x, colour):
            if w == 0:
                continue
            d = nodes.setdefault(node, [[[0] * 10, [0] * 3, [0] * 2] for _ in range(3)])
            for r in (0, classes[cls] + 1):
                if x is not None:
                    d[r][0][cont_bin(x, 12.0, 1.0)] += w
                d[r][1][colours[colour]] += w
                d[r][2][classes[cls]] += w
    return nodes


def confidence(x, colour):
    if x is None:
        t = [a + b for a, b in zip(counts['left'], counts['rest' if colour != 'blue' else 'blue'])]
    else:
        t = counts[path(x, colour)[-1][0]]
    chosen = 0 if t[1] <= t[0] else 1
    return chosen, t[chosen] / sum(t)


# The regression tree: x < 4.5 -> 10, else 20; (x, y) test records, x None
# missing (both leaves: (10 + 20) / 2).
regression = [(1, 12), (7, 17), (3, 10), (9, 25), (None, 14)]


def error_sums():
    e = []
    for x, y in regression:
        p = 15.0 if x is None else (10.0 if x < 4.5 else 20.0)
        e.append(y - p)
    return sum(e), sum(v * v for v in e)


if __name__ == '__main__':
    for node, d in sorted(distributions().items()):
        for r, row in enumerate(d):
            print(node, 'row', r, 'x', row[0], 'colour', row[1], 'class', row[2])
    for x, colour, _ in rows + [extra]:
        print('confidence', x, colour, confidence(x, colour))
    print('error sums', error_sums())
