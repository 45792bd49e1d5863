#!/usr/bin/env python3
"""What the passes over a stored RBF model must give, counted independently
of the library from the records they saw.

The file named by the first argument starts with a mode line.

"stats", then rows of numbers: per column the mean and the sample variance
(divisor n - 1) of its values, one column per line.

"apply", then a line "bounds b0 b1 ...", a line "percents p0 p1 ...", and
one line "pv y inSample" per predicted record (pv the predicted value, y
the target). Output:
  errors N RMSE            -- over all records, errors pv - y
  labels LOWER UPPER       -- per record: the quantile bucket's labels
  chart RECORDS TRUE       -- 100 rows of the gains chart
  sample N                 -- records in the sample
The chart counts each record in the bucket of its predicted value among
100 equal buckets of [0, 1) (values outside join the nearer end), highest
bucket first; a record whose target is 1 is a true one. Row i holds the
running counts up to bucket i as whole percentages of all records."""
import math
import sys


def stats(rows):
    for column in zip(*rows):
        n = len(column)
        mean = math.fsum(column) / n
        squares = math.fsum(v * v for v in column)
        variance = (squares - math.fsum(column) * mean) / (n - 1) if n > 1 else 0.0
        print(repr(mean), repr(variance))


def apply(lines):
    bounds = [float(v) for v in lines[0].split()[1:]]
    percents = [float(v) for v in lines[1].split()[1:]]
    records = [[float(v) for v in line.split()] for line in lines[2:] if line.strip()]
    n = len(records)
    squares = math.fsum((pv - y) ** 2 for pv, y, _ in records)
    print("errors", n, repr(math.sqrt(squares / n)) if n else "0")
    for pv, _, _ in records:
        i = next((k for k, b in enumerate(bounds) if pv <= b), len(bounds))
        lower = 0.0 if i == 0 else percents[i - 1]
        upper = 100.0 if i == len(bounds) else percents[i]
        print("labels", repr(lower), repr(upper))
    true = [0] * 100
    other = [0] * 100
    for pv, y, _ in records:
        k = min(max(int(math.floor(pv * 100)) + 1, 1), 100)
        if y == 1:
            true[100 - k] += 1
        else:
            other[100 - k] += 1
    total = sum(true) + sum(other)
    a = c = 0
    for i in range(100):
        a += true[i]
        c += true[i] + other[i]
        print("chart", c * 100 // total if total else 0, a * 100 // total if total else 0)
    print("sample", sum(1 for _, _, s in records if s == 1))


def main():
    with open(sys.argv[1]) as f:
        lines = f.read().splitlines()
    if lines[0] == "stats":
        stats([[float(v) for v in line.split()] for line in lines[1:] if line.strip()])
    else:
        apply(lines[1:])


if __name__ == "__main__":
    main()
