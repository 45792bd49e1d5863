#!/usr/bin/env python3
"""Writes a V6 association-rules result file of about the given size.

  v6_basket.py BYTES OUTPUT [SEED]

The itemsets are every item alone, then pairs and triples of items, now and
then the same items again on a later line (in another order, with the same
or another support); every pair and triple gives rules between its parts.
A few rules name an unknown item, hold an item on both sides, or have a
support or confidence that drops them, so every path of the conversion runs.
"""
import random
import sys


def main():
    size = int(sys.argv[1])
    out = sys.argv[2]
    rnd = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    # About 45 bytes an itemset line and 60 a rule line, two rules a set.
    groups = max(4, size // 170)
    items = max(4, groups // 3)
    names = ["i%d.%s" % (n, "x" * rnd.randrange(0, 6)) for n in range(items)]
    transactions = 100000

    itemsets = [[n] for n in range(items)]
    groups_made = []
    while len(groups_made) < groups:
        k = 2 if rnd.random() < 0.7 else 3
        g = rnd.sample(range(items), k)
        groups_made.append(g)
        itemsets.append(g)
        if rnd.random() < 0.02:
            itemsets.append(list(reversed(g)))  # a duplicate line
    supports = [round(rnd.uniform(0.001, 40.0), 3) for _ in itemsets]
    for i in range(1, len(itemsets)):
        if rnd.random() < 0.01 and sorted(itemsets[i]) == sorted(itemsets[i - 1]):
            supports[i] = supports[i - 1]  # duplicates of equal support

    rules = []
    for g in groups_made:
        for cut in range(1, len(g)):
            body, head = g[:cut], g[cut:]
            sup = round(rnd.uniform(0.0, 20.0), 3)
            conf = round(rnd.uniform(0.0, 100.0), 2)
            r = rnd.random()
            bodyn = [names[x] for x in body]
            headn = [names[x] for x in head]
            if r < 0.005:
                headn = headn + ["unknown%d" % rnd.randrange(100)]
            elif r < 0.01:
                headn = headn + [bodyn[0]]
            elif r < 0.015:
                conf = 100.5
            elif r < 0.02:
                sup = 0.0
            elif r < 0.025:
                conf = 100.0
            rules.append((sup, conf, bodyn, headn))
            if rnd.random() < 0.5:
                rules.append((sup, round(rnd.uniform(1.0, 100.0), 2), headn, bodyn))

    with open(out, "w", encoding="ascii", newline="\n") as f:
        f.write("QRX-RESULT-TYPE 1\nAssociation rules\nGenerated basket run\nInput table BASKETS\n")
        f.write("Number of Transactions : %d\n" % transactions)
        f.write("Number of Items : %d (%d)\n" % (items, items))
        f.write("Maximum : 3, Average : 2.5\nSettings\n")
        f.write("Minimum : 1 = 0.001 %\nMinimum : 1.0 %\n")
        f.write("---- Itemsets ----\n%d itemsets\nNr Support Value3 Value4 Items\n" % len(itemsets))
        for n, (s, sup) in enumerate(zip(itemsets, supports), 1):
            f.write("%d %s 0.0 %d %s \n" % (n, sup, len(s), " ".join("[%s]" % names[x] for x in s)))
        f.write("---- Rules ----\n%d rules\nNr Support Confidence Lift Type Sign Body ==> Head\n"
                % len(rules))
        for n, (sup, conf, body, head) in enumerate(rules, 1):
            f.write("%d %s %s 1.5 1.0 %s %s  ==> %s \n"
                    % (n, sup, conf, "+-."[n % 3], " ".join("[%s]" % b for b in body),
                       " ".join("[%s]" % h for h in head)))


if __name__ == "__main__":
    main()
