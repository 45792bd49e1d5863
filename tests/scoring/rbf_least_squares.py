#!/usr/bin/env python3
"""The least-squares weights of RBF centers, computed independently of the
library: reads the basis values of the fitted records and their targets
(relative to the mean predicted value), forms the normal equations with
exactly rounded sums, leaves out the centers whose Gram entries on and above
the diagonal all stay at most 0.001 of the largest one (their weight is 0),
and solves the rest by Gaussian elimination with partial pivoting.

Input (the file named by the first argument): a line "K N", then N lines of
K basis values followed by the target. Output: K weights, one per line, in
the shortest form that reads back as the same double."""
import math
import sys


def solve(a, b):
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for col in range(n):
        pivot = max(range(col, n), key=lambda r: abs(m[r][col]))
        if m[pivot][col] == 0:
            raise SystemExit("singular")
        m[col], m[pivot] = m[pivot], m[col]
        for r in range(col + 1, n):
            f = m[r][col] / m[col][col]
            if f != 0:
                for c in range(col, n + 1):
                    m[r][c] -= f * m[col][c]
    x = [0.0] * n
    for r in range(n - 1, -1, -1):
        x[r] = (m[r][n] - math.fsum(m[r][c] * x[c] for c in range(r + 1, n))) / m[r][r]
    return x


def main():
    with open(sys.argv[1]) as f:
        k, n = (int(v) for v in f.readline().split())
        rows = [[float(v) for v in f.readline().split()] for _ in range(n)]
    phi = [r[:k] for r in rows]
    y = [r[k] for r in rows]
    gram = [[math.fsum(p[i] * p[j] for p in phi) for j in range(k)] for i in range(k)]
    rhs = [math.fsum(p[i] * t for p, t in zip(phi, y)) for i in range(k)]
    largest = max([gram[i][j] for i in range(k) for j in range(i, k)] + [0.0])
    kept = [j for j in range(k)
            if any(gram[l][j] > 0.001 * largest or gram[j][l] > 0.001 * largest for l in range(j, k))]
    x = solve([[gram[i][j] for j in kept] for i in kept], [rhs[i] for i in kept])
    weights = [0.0] * k
    for i, j in enumerate(kept):
        weights[j] = x[i]
    for w in weights:
        print(repr(w))


if __name__ == "__main__":
    main()
