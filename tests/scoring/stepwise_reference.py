#!/usr/bin/env python3
"""Reference fits for the stepwise regression tests, by the normal equations
in exact rational arithmetic.

The data are those of test_stat_stepwise.cpp: 60 records from a 64-bit LCG,
x = 4u - 2, a member of g = A, B, C by floor(3u), noise (u - 0.5) / 5 and
y = 1 + 2x - x^2/2 + x^3/4 + (0, 1.5, -1 for A, B, C) + noise. The design
has x, x^2, x^3 and two of the three indicators; one fit is printed for
each member left out (the engine leaves out one reference member)."""
from fractions import Fraction

MASK = (1 << 64) - 1


class Lcg:
    def __init__(self, seed):
        self.state = seed

    def uniform(self):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) & MASK
        return (self.state >> 11) / float(1 << 53)


def records():
    rng = Lcg(20261217)
    out = []
    for _ in range(60):
        x = 4.0 * rng.uniform() - 2.0
        g = int(3.0 * rng.uniform())
        noise = (rng.uniform() - 0.5) / 5.0
        y = 1.0 + 2.0 * x - x * x / 2.0 + x * x * x / 4.0 + (0.0, 1.5, -1.0)[g] + noise
        out.append((y, x, g))
    return out


def solve(a, b):
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        p = next(r for r in range(c, n) if m[r][c] != 0)
        m[c], m[p] = m[p], m[c]
        for r in range(n):
            if r != c and m[r][c] != 0:
                f = m[r][c] / m[c][c]
                m[r] = [m[r][k] - f * m[c][k] for k in range(n + 1)]
    return [m[i][n] / m[i][i] for i in range(n)]


def fit(left_out):
    rows = []
    ys = []
    for y, x, g in records():
        fx = Fraction(x)
        design = [Fraction(1), fx, fx * fx, fx * fx * fx]
        design += [Fraction(1 if g == k else 0) for k in range(3) if k != left_out]
        rows.append(design)
        ys.append(Fraction(y))
    k = len(rows[0])
    xtx = [[sum(r[i] * r[j] for r in rows) for j in range(k)] for i in range(k)]
    xty = [sum(r[i] * y for r, y in zip(rows, ys)) for i in range(k)]
    b = solve(xtx, xty)
    n = len(ys)
    mean = sum(ys) / n
    sst = sum((y - mean) ** 2 for y in ys)
    sse = sum((y - sum(bi * ri for bi, ri in zip(b, r))) ** 2 for r, y in zip(rows, ys))
    p = k - 1
    r2 = 1 - sse / sst
    adjusted = 1 - (1 - r2) * (n - 1) / (n - p - 1)
    f = (r2 / p) / ((1 - r2) / (n - p - 1))
    return b, r2, adjusted, f


if __name__ == "__main__":
    for left_out in range(3):
        b, r2, adjusted, f = fit(left_out)
        print("left out %s:" % "ABC"[left_out])
        print("  coefficients (constant, x, x^2, x^3, members):",
              ", ".join("%.17g" % float(v) for v in b))
        print("  R2 %.17g adjusted %.17g F %.17g" % (float(r2), float(adjusted), float(f)))
