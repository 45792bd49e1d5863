#!/usr/bin/env python3
"""Expected results of the demographic training test (test_demographic_training.cpp),
computed from the comparison formulas (demographic_terms.py) and the training
rules on their own, not from the library: the data set of the test (two
groups of 20 records, taken in turn), one pass of mode 1 at model version 8.1
without weights, alpha 0.5. Per record the segment it joins (a new segment
when its best Condorcet value is not above 0); then per segment its record
count, its homogeneity and the field homogeneities (the Condorcet values of
region, colour and income), the same of the whole population, and the model's
homogeneity, and the records of the segments' best-record lists; the same
of two passes of mode 3 with the keep-best flag. Prints the
C++ expectations of the test.

Run: python3 demographic_training.py"""
import demographic_terms as dt

ALPHA = 0.5
REGIONS = ['north', 'south']
COLOURS = ['red', 'green', 'blue']
CATEGORIES = (REGIONS, COLOURS)
UNIT = 8.0
dt.LOW, dt.WIDTH, dt.N = 0.0, 10.0, 10


def records():
    """(region, colour, income) of the 40 records in input order."""
    out = []
    for k in range(20):
        out.append(('north', 'blue' if k % 3 == 0 else 'red', 20.0 + k))
        out.append(('south', 'red' if k % 2 == 0 else 'green', 65.0 + k))
    return out


TABLE = dt.field_table(UNIT)


def category_terms(v, freqs):
    ident = [[1.0 if i == j else 0.0 for j in range(len(freqs))] for i in range(len(freqs))]
    return dt.discrete_terms(v, freqs, ident, 0, None, None, float(sum(freqs)), 0.0, True)


def frequencies(seg, k):
    return [sum(1 for r in seg if r[k] == name) for name in CATEGORIES[k]]


def income_terms(x, incomes):
    return dt.numeric_terms(x, dt.histogram(incomes), 0, None, None, 0, TABLE, True)


def condorcet(record, seg):
    terms = [category_terms(CATEGORIES[k].index(record[k]), frequencies(seg, k)) for k in (0, 1)]
    terms.append(income_terms(record[2], [r[2] for r in seg]))
    v = f = 0.0
    for s, d in terms:
        f += s
        v += s - (s + d) * ALPHA
    return 2.0 * v, f


def train(data):
    segments, joined = [], []
    for rec in data:
        if not segments:
            segments.append([rec])
            joined.append(0)
            continue
        best = best_of(rec, segments)
        if best[0] > 0:
            segments[best[1]].append(rec)
            joined.append(best[1])
        else:
            segments.append([rec])
            joined.append(len(segments) - 1)
    return segments, joined


def offer(lst, key, rec):
    """A best-record list of five by descending key, a newer record before
    an older one of the same key."""
    if len(lst) == 5 and key < lst[-1][0]:
        return
    i = next((k for k, (kk, _) in enumerate(lst) if kk <= key), len(lst))
    lst.insert(i, (key, rec))
    if len(lst) > 5:
        lst.pop()


def best_of(rec, segments):
    """(V, index) of the segment with the largest V, the last of equal ones."""
    best = None
    for i, seg in enumerate(segments):
        v, _ = condorcet(rec, seg)
        if best is None or v >= best[0]:
            best = (v, i)
    return best


def best_records(data):
    """Per segment its best-record list: up to five records by descending
    key (the best Condorcet value with which they joined; the half field
    count for the record that opened a later segment; the first record is
    not offered), a newer record before an older one of the same key."""
    segments, lists = [], []

    for rec in data:
        if not segments:
            segments.append([rec])
            lists.append([])
            continue
        best = best_of(rec, segments)
        if best[0] > 0:
            segments[best[1]].append(rec)
            offer(lists[best[1]], best[0], rec)
        else:
            segments.append([rec])
            lists.append([])
            offer(lists[-1], 1.5, rec)
    return [[r for _, r in lst] for lst in lists]


def mode3_keep_best(data):
    """Mode 3 with the keep-best flag over two passes: the first as mode 1;
    the second compares every record with the first pass's segments as they
    ended and gathers the segments anew (best-record keys from that
    comparison). The new segments and their best-record lists."""
    old, _ = train(data)
    segments = [[] for _ in old]
    lists = [[] for _ in old]

    for rec in data:
        best = best_of(rec, old)
        assert best[0] > 0, 'no record of the data opens a segment in the second pass'
        segments[best[1]].append(rec)
        offer(lists[best[1]], best[0], rec)
    return segments, [[r for _, r in lst] for lst in lists]


def homogeneity(seg):
    """Field homogeneities (region, colour, income) and the segment's
    numerator and denominator."""
    num = den = 0.0
    fields = []
    for k in (0, 1):
        freqs = frequencies(seg, k)
        n = d = 0.0
        for j, fj in enumerate(freqs):
            s, dd = category_terms(j, freqs)
            n += fj * s
            d += fj * (s + dd)
        fields.append(n / d if d > 0 else 1.0)
        num, den = num + n, den + d
    incomes = [r[2] for r in seg]
    f, sums, limits = dt.histogram(incomes)
    n = d = 0.0
    for j in range(dt.N + 2):
        if f[j] > 0:
            s, dd = income_terms(sums[j] / f[j], incomes)
            n += f[j] * s
            d += f[j] * (s + dd)
    fields.append(n / d if d > 0 else 1.0)
    num, den = num + n, den + d
    return fields, num, den


def main():
    data = records()
    segments, joined = train(data)
    print('  // segment of each record in input order')
    print('  const std::vector<int32_t> segmentOf = {%s};' % ', '.join(str(j) for j in joined))
    print('  const std::vector<int32_t> counts = {%s};' % ', '.join(str(len(s)) for s in segments))
    tn = td = 0.0
    rows = []
    for seg in segments:
        fields, n, d = homogeneity(seg)
        tn, td = tn + n, td + d
        rows.append('{%r, %r, %r, %r}' % (n / d, fields[0], fields[1], fields[2]))
    print('  // homogeneity, region, colour, income')
    print('  const std::vector<std::vector<double>> segmentQuality = {%s};' % ', '.join(rows))
    fields, n, d = homogeneity(data)
    print('  const std::vector<double> populationQuality = {%r, %r, %r};' % tuple(fields))
    print('  const double modelHomogeneity = %r;' % (tn / td))
    print('  // the sample of the best records, per segment in list order')
    rows = ['{"%s", "%s", %r}' % r for lst in best_records(data) for r in lst]
    print('  const std::vector<TrainingRecord> sample = {%s};' % ', '.join(rows))
    segments3, lists3 = mode3_keep_best(data)
    print('  // mode 3 with keep-best, two passes: counts, homogeneity, sample')
    print('  const std::vector<int32_t> counts3 = {%s};' % ', '.join(str(len(s)) for s in segments3))
    tn = td = 0.0
    for seg in segments3:
        _, n, d = homogeneity(seg)
        tn, td = tn + n, td + d
    print('  const double modelHomogeneity3 = %r;' % (tn / td))
    rows = ['{"%s", "%s", %r}' % r for lst in lists3 for r in lst]
    print('  const std::vector<TrainingRecord> sample3 = {%s};' % ', '.join(rows))


if __name__ == '__main__':
    main()
