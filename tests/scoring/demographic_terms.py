#!/usr/bin/env python3
"""Expected similarity terms of the demographic tests, computed from the
formulas of the comparison directly (not from the library): the three-field
record against the two-segment fixture of test_demographic_terms.cpp, for
each row of model version, weighting type, field weights, alpha and the
numeric field's outlier treatment. Prints the C++ rows of that test.

Run: python3 demographic_terms.py (the rows of test_demographic_terms.cpp)
and python3 demographic_terms.py kernel (those of test_demographic_kernel.cpp);
homogeneity gives the homogeneity of the fixture's population statistics."""
import math

K = 2.12893403886
NS = 1.1774100225
GS = 0.8325546112


def phi6(x):
    p = (1.0 + 0.049867347 * x + 0.0211410061 * x * x + 0.0032776263 * x * x * x
         + 0.0000380036 * x * x * x * x + 0.0000488906 * x * x * x * x * x
         + 0.000005383 * x * x * x * x * x * x)
    return 1.0 - 0.5 / p ** 16


def normal_table():
    out, x = [], 0.0
    while x < 3.501 and len(out) < 701:
        out.append(phi6(x))
        x += 0.005
    return out


NORMAL = normal_table()
assert len(NORMAL) == 701


def field_table(u):
    t = [n * u * K for n in NORMAL]
    return t + [u * K, NS / u]


def lookup(z, t):
    if z < -3.5:
        return 0.0
    if z > 3.5:
        return t[701]
    if z > 0.0:
        return t[int(200.0 * z + 0.5)]
    return t[701] - t[int(-200.0 * z + 0.5)]


def interval(x, lo, up, t):
    return lookup((up - x) * t[702], t) - lookup((lo - x) * t[702], t)


def gauss(a, b, u):
    z = (a - b) / u * GS
    e = -(z * z)
    return 0.0 if e < -307 else math.exp(e)


# --- the fixture --------------------------------------------------------------
COLOUR_POP = [5, 3, 2]
COLOUR = {'A': [3, 1], 'B': [2, 2, 2]}
SIZE_VALUES = [1.0, 2.0, 4.0]
SIZE_UNIT = 1.5
SIZE_POP = [4, 4, 2]
SIZE = {'A': [3, 1], 'B': [1, 3, 2]}
AGE_UNIT = 8.0
AGE_VALUES = {'A': [15.0, 22.0, 25.0, 38.0], 'B': [33.0, 41.0, 44.0, 57.0, 58.0, 65.0]}
AGE_POP = AGE_VALUES['A'] + AGE_VALUES['B']
LOW, WIDTH, N = 20.0, 10.0, 4
RECORD = (2, 1, 30.0)  # colour blue, size 2, age 30
FIELD_WEIGHTS = (2.0, 0.5, 1.5)
# The value similarities of colour (red, green, blue); None: the identity.
COLOUR_TABLE = None


def histogram(values):
    """Per bucket 0 .. n + 1: frequency, value sum, lower and upper limit."""
    f = [0] * (N + 2)
    sums = [0.0] * (N + 2)
    for v in values:
        k = 0 if v < LOW else N + 1 if v >= LOW + N * WIDTH else 1 + int((v - LOW) // WIDTH)
        f[k] += 1
        sums[k] += v
    lo_all, hi_all = min(values), max(values)
    limits = []
    for k in range(N + 2):
        if k == 0:
            limits.append((min(LOW, lo_all), LOW))
        elif k == N + 1:
            top = LOW + N * WIDTH
            limits.append((top, max(hi_all, top)))
        else:
            limits.append((LOW + (k - 1) * WIDTH, LOW + k * WIDTH))
    return f, sums, limits


def bucket_of(x):
    return 0 if x < LOW else N + 1 if x >= LOW + N * WIDTH else 1 + int((x - LOW) // WIDTH)


def rng(ot):
    return (0, N + 1) if ot == 0 else (1, N)


SIZE_M = [[1.0 if i == j else gauss(SIZE_VALUES[max(i, j)], SIZE_VALUES[min(i, j)], SIZE_UNIT)
           for j in range(3)] for i in range(3)]


def log_weights(s, d):
    p = s / (s + d) if s + d != 0 else 0.0
    a = -math.log(p) if p > 0 else 0.0
    b = -math.log(1 - p) if p < 1 else 0.0
    return a, b


# --- value weights (over the population) ----------------------------------------
def colour_weights(t):
    n = sum(COLOUR_POP)
    w = [n / f if f else 0.0 for f in COLOUR_POP]
    ab = [log_weights(f, n - f) for f in COLOUR_POP]
    return w, ab


def size_weights(t):
    n = sum(SIZE_POP)
    w, ab = [], []
    for i in range(3):
        s = 0.0
        for j in range(3):
            if SIZE_M[i][j] != 0.0:
                s += SIZE_POP[j] * SIZE_M[i][j]
        d = n - s
        w.append((s + d) / s if s else 0.0)
        ab.append(log_weights(s, d))
    return w, ab


def numeric_terms_plain(x, hist, ot, table):
    """The form before 8.1 without weighting."""
    f, sums, limits = hist
    lo, hi = rng(ot)
    s = 0.0
    for i in range(lo, hi + 1):
        if f[i] > 0:
            width = limits[i][1] - limits[i][0]
            dens = f[i] / width if width > 0 else 0.0
            s += interval(x, limits[i][0], limits[i][1], table) * dens
    tall = float(sum(f))
    d = tall - s
    if ot == 2:
        d -= f[0] + f[N + 1]
    if d < 0:
        s, d = tall, 0.0
    return s, d


def age_weights(t, ot, table):
    hist = histogram(AGE_POP)
    f, sums, limits = hist
    w = [0.0] * (N + 2)
    ab = [(0.0, 0.0)] * (N + 2)
    lo, hi = rng(ot)
    for i in range(lo, hi + 1):
        if f[i] > 0:
            x = sums[i] / f[i]
            s, d = numeric_terms_plain(x, hist, ot, table)
            w[i] = (s + d) / s if s else 0.0
            ab[i] = log_weights(s, d)
    return w, ab


def fold_factor(t, w):
    if t in (2, 4):
        return math.sqrt(w)
    if w == 0:
        return 1.0
    lw = math.log(w)
    return math.sqrt(lw) if lw > 0 else 0.0


def discrete_totals(freqs, t, w, ab, last):
    wt = mt = 0.0
    for i in range(last + 1):
        fi = freqs[i] if i < len(freqs) else 0
        if t == 0:
            wt += fi
        elif t in (1, 3):
            mt += ab[i][1] * fi
            if w[i] > 0:
                wt += math.log(w[i]) * fi
        else:
            wt += fi * w[i]
    return wt, mt


def discrete_terms(v, freqs, m, t, w, ab, wt, mt, by_matrix):
    n = len(freqs)
    if by_matrix:
        s = 0.0
        for j in range(n):
            if m[v][j] != 0.0:
                s += freqs[j] * m[v][j]
        return s, wt - s
    total = float(sum(freqs))
    if t == 0:
        s = 0.0
        for i in range(n):
            if m[v][i] != 0.0:
                s += freqs[i] * m[v][i]
        return s, total - s
    if t in (2, 4):
        s = 0.0
        for i in range(n):
            if m[v][i] != 0.0:
                s += freqs[i] * w[i] * m[v][i]
        return s, wt - s
    s = mis = 0.0
    for i in range(n):
        if m[v][i] != 0.0 and freqs[i] > 0:
            s += freqs[i] * m[v][i] * ab[i][0]
            mis += freqs[i] * m[v][i] * ab[i][1]
    return s, mt - mis


def folded(m, t, w):
    fac = [fold_factor(t, w[j]) if t else 1.0 for j in range(len(m))]
    return [[m[i][j] * fac[i] * fac[j] for j in range(len(m))] for i in range(len(m))]


def numeric_terms(x, hist, t, w, ab, ot, table, by_matrix):
    f, sums, limits = hist
    lo, hi = rng(ot)
    wt = mt = 0.0
    for i in range(lo, hi + 1):
        if t == 0:
            wt += f[i]
        elif t in (1, 3):
            mt += f[i] * ab[i][1]
            if w[i] > 0:
                wt += f[i] * math.log(w[i])
        else:
            wt += f[i] * w[i]
    if t == 0 and not by_matrix:
        return numeric_terms_plain(x, hist, ot, table)
    r = bucket_of(x)
    s = mis = 0.0
    for i in range(lo, hi + 1):
        if f[i] <= 0:
            continue
        width = limits[i][1] - limits[i][0]
        dens = f[i] / width if width > 0 else 0.0
        g = interval(x, limits[i][0], limits[i][1], table)
        if by_matrix:
            if t == 0:
                s += g * dens
            elif t in (2, 4):
                s += g * dens * math.sqrt(w[i]) * math.sqrt(w[r])
            elif w[i] > 0 and w[r] > 0:
                li, lr = math.log(w[i]), math.log(w[r])
                s += g * dens * (math.sqrt(li) if li > 0 else 0.0) * (math.sqrt(lr) if lr > 0 else 0.0)
        elif t in (1, 3):
            s += ab[i][0] * dens * g
            mis += ab[i][1] * dens * g
        else:
            s += w[i] * dens * g
    if by_matrix or t in (2, 4):
        d = wt - s
        if d < 0:
            s, d = wt, 0.0
    else:
        d = mt - mis
        if d < 0:
            s, d = mt, 0.0
    return s, d


ROWS = [
    # version, type, weighted, alpha, outlier treatment
    (7.0, 0, 0, 0.5, 0), (7.0, 0, 1, 0.5, 0), (7.0, 1, 1, 0.5, 0), (7.0, 2, 1, 0.5, 0),
    (7.0, 3, 1, 0.7, 0), (7.0, 4, 1, 0.5, 0), (7.0, 0, 1, 0.5, 2), (7.0, 2, 1, 0.5, 2),
    (8.1, 0, 0, 0.5, 0), (8.1, 0, 1, 0.5, 0), (8.1, 1, 1, 0.5, 0), (8.1, 2, 1, 0.5, 0),
    (8.1, 3, 1, 0.7, 0), (8.1, 4, 1, 0.5, 0), (8.1, 0, 1, 0.5, 2), (8.1, 2, 1, 0.5, 2),
]


def settings(version, t, ot):
    """The form, age table, weights and matrices of a version and type."""
    by_matrix = version >= 8.1
    table = field_table(AGE_UNIT)
    cw, cab = colour_weights(t)
    sw, sab = size_weights(t)
    aw, aab = age_weights(t, ot, table)
    ident = COLOUR_TABLE or [[1.0 if i == j else 0.0 for j in range(3)] for i in range(3)]
    cm = folded(ident, t, cw) if by_matrix else ident
    sm = folded(SIZE_M, t, sw) if by_matrix else SIZE_M
    return by_matrix, table, cw, cab, sw, sab, aw, aab, cm, sm


def row(version, t, weighted, alpha, ot, record=RECORD):
    by_matrix, table, cw, cab, sw, sab, aw, aab, cm, sm = settings(version, t, ot)
    out = []
    for seg in ('A', 'B'):
        terms = []
        cf = COLOUR[seg]
        wt, mt = discrete_totals(cf, t, cw, cab, len(cf) - 1)
        terms.append(None if record[0] is None else discrete_terms(record[0], cf, cm, t, cw, cab, wt, mt, by_matrix))
        sf = SIZE[seg]
        wt, mt = discrete_totals(sf, t, sw, sab, len(sf) - 1 if t else len(SIZE_VALUES))
        terms.append(None if record[1] is None else discrete_terms(record[1], sf, sm, t, sw, sab, wt, mt, by_matrix))
        terms.append(None if record[2] is None else
                     numeric_terms(record[2], histogram(AGE_VALUES[seg]), t, aw, aab, ot, table, by_matrix))
        v = f = 0.0
        for k, sd in enumerate(terms):
            if sd is None:
                continue
            s, d = sd
            wk = FIELD_WEIGHTS[k] if weighted else 1.0
            f += s * wk
            v += (s - (s + d) * alpha) * wk
        out.append((terms, 2.0 * v, f))
    return out


def own_terms(seg, version, t, ot):
    """Per field the list of (f_j, s_j, d_j) of the segment's own values
    against itself, as the quality reference walks them."""
    by_matrix, table, cw, cab, sw, sab, aw, aab, cm, sm = settings(version, t, ot)
    fields = []
    cf = COLOUR[seg]
    wt, mt = discrete_totals(cf, t, cw, cab, len(cf) - 1)
    fields.append([(cf[j],) + discrete_terms(j, cf, cm, t, cw, cab, wt, mt, by_matrix)
                   for j in range(len(cf)) if cf[j] > 0])
    sf = SIZE[seg]
    wt, mt = discrete_totals(sf, t, sw, sab, len(sf) - 1 if t else len(SIZE_VALUES))
    fields.append([(sf[j],) + discrete_terms(j, sf, sm, t, sw, sab, wt, mt, by_matrix)
                   for j in range(len(sf)) if sf[j] > 0])
    hist = histogram(AGE_VALUES[seg])
    f, sums, limits = hist
    lo, hi = rng(ot)
    fields.append([(f[j],) + numeric_terms(sums[j] / f[j], hist, t, aw, aab, ot, table, by_matrix)
                   for j in range(lo, hi + 1) if f[j] > 0])
    return fields


def reference(seg, version, t, weighted, ot):
    num = den = 0.0
    for k, values in enumerate(own_terms(seg, version, t, ot)):
        best, bn, bd = 0.0, 0.0, 0.0
        for f, s, d in values:
            top, bottom = f * s, f * (s + d)
            if bottom != 0 and top / bottom > best:
                best, bn, bd = top / bottom, top, bottom
        w = FIELD_WEIGHTS[k] if weighted else 1.0
        num += bn * w
        den += bd * w
    return num / den if den else 0.0


def kernel_row(version, t, weighted, alpha, ot, record=RECORD):
    """Best and second-best cluster of the record: ids, scores, qualities and
    the confidence (ties to the later segment)."""
    res = row(version, t, weighted, alpha, ot, record)
    ranked = []
    for i, (terms, v, f) in enumerate(res):
        ranked.append((v, i, f))
    best = second = None
    for v, i, f in ranked:
        if best is None or v >= best[0]:
            second, best = best, (v, i, f)
        elif second is None or v >= second[0]:
            second = (v, i, f)
    out = []
    for v, i, f in (best, second):
        d = 2 * f - v
        s = f / d
        ref = reference('AB'[i], version, t, weighted, ot)
        out.append((i + 1, s, s / ref, v / d))
    conf = (out[0][3] - out[1][3] + 1.0) * 0.5
    return out, conf


KERNEL_ROWS = [(8.0, 0, 0, 0.5, 0), (8.1, 0, 0, 0.5, 0), (8.1, 2, 1, 0.5, 0), (7.0, 4, 1, 0.5, 0)]


def main():
    for r in ROWS:
        res = row(*r)
        parts = []
        for terms, v, f in res:
            parts.append('{' + ', '.join('{%r, %r}' % sd for sd in terms) + '}, %r, %r' % (v, f))
        print('    {%r, %d, %d, %r, %d, {{%s}, {%s}}},' % (r[0], r[1], r[2], r[3], r[4], parts[0], parts[1]))


def main_kernel():
    for r in KERNEL_ROWS:
        (b, sec), conf = kernel_row(*r)
        print('    {%r, %d, %d, %d, %r, %r, %d, %r, %r, %r},' % (r[0], r[1], r[2], b[0], b[1], b[2], sec[0], sec[1], sec[2], conf))


# The records of tests/sql/apply_demographic.sql (colour index, size index,
# age; None for a missing column) against the 8.1 model without weights.
SQL_RECORDS = [(1, (2, 1, 30.0)), (2, (0, 0, 20.0)), (3, (1, 2, 55.0)), (4, (None, 1, 47.5)),
               (5, (0, None, None)), (6, (2, 2, 64.0))]


def main_sql():
    """The expected output of apply_demographic.sql: per record the best
    cluster, its score and quality, the second cluster and the confidence
    (reals times 10^6, rounded)."""
    for rid, rec in SQL_RECORDS:
        (b, sec), conf = kernel_row(8.1, 0, 0, 0.5, 0, rec)
        for x in (b[1], b[2], conf):
            frac = abs(x * 1e6) % 1
            assert abs(frac - 0.5) > 1e-3, 'too near a rounding tie'
        print('%d|%d|%d|%d|%d|%d' % (rid, b[0], round(b[1] * 1e6), round(b[2] * 1e6), sec[0], round(conf * 1e6)))


# tests/data/v6/demo_clusters.res holds the fixture's statistics and a
# value-similarity matrix of colour; converted, it is a model of version 8.0.
V6_COLOUR_TABLE = [[1.0, 0.5, 0.0], [0.5, 1.0, 0.2], [0.0, 0.2, 1.0]]


def main_v6():
    """The expected output of apply_v6_demographic.sql: the records of
    apply_demographic.sql against the converted V6 model."""
    global COLOUR_TABLE
    COLOUR_TABLE = V6_COLOUR_TABLE
    for rid, rec in SQL_RECORDS:
        (b, sec), conf = kernel_row(8.0, 0, 0, 0.5, 0, rec)
        for x in (b[1], b[2], conf):
            frac = abs(x * 1e6) % 1
            assert abs(frac - 0.5) > 1e-3, 'too near a rounding tie'
        print('%d|%d|%d|%d|%d|%d' % (rid, b[0], round(b[1] * 1e6), round(b[2] * 1e6), sec[0], round(conf * 1e6)))


def main_homogeneity():
    """The homogeneity of the population statistics of the fixture (colour,
    size by its matrix, age by its buckets 0 .. n + 1 over the unit):
    numerator, denominator, ratio."""
    num = sum(f * f for f in COLOUR_POP)
    den = sum(COLOUR_POP) ** 2
    for i, fi in enumerate(SIZE_POP):
        for j, fj in enumerate(SIZE_POP):
            num += fi * fj * SIZE_M[i][j]
            den += fi * fj
    f, sums, _ = histogram(AGE_POP)
    means = [(f[k], sums[k] / f[k]) for k in range(N + 2) if f[k] > 0]
    for fi, mi in means:
        for fj, mj in means:
            num += fi * fj * gauss(mi, mj, AGE_UNIT)
            den += fi * fj
    print(repr(num), repr(den), repr(num / den))


if __name__ == '__main__':
    import sys
    {'kernel': main_kernel, 'sql': main_sql, 'v6': main_v6, 'homogeneity': main_homogeneity}.get(sys.argv[1] if sys.argv[1:] else '', main)()
