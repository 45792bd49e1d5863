#!/usr/bin/env python3
"""Expected values of test_neural_library.cpp, computed from the arithmetic of
the two trainable networks, independently of the library:

  - the first draws of the weight generator (the C standard's example
    sequence) for a 2 x 2 map with 3 inputs, seed 1, and a 2-2-1 network;
  - one epoch of a 2-2-1 back-propagation network (logistic units, per
    record updates with momentum) on the four XOR records from fixed weights;
  - one epoch of a 2 x 2 Kohonen map on four records, per record without
    conscience and in a batch with conscience.

Run it and paste its output into the test when the fixtures change."""
import math


class Rand:
    def __init__(self, seed):
        self.next = seed & 0xFFFFFFFF

    def __call__(self):
        self.next = (self.next * 1103515245 + 12345) & 0xFFFFFFFF
        return (self.next // 65536) % 32768


def logistic(x):
    if x > 23:
        return 1.0
    if x <= -23:
        return 0.0
    return 1.0 / (1.0 + math.exp(-x))


def show(name, values):
    print(name + " = {" + ", ".join(repr(v) for v in values) + "};")


def draws():
    r = Rand(1)
    show("kohonenFirstWeights", [(r() % 1000) * 0.001 for _ in range(12)])
    # 2-2-1: seed outputs + inputs + context + hidden2 + hidden1 = 1 + 2 + 0 + 0 + 2
    r = Rand(5)
    w1 = [(r() % 2000 - 1000) * (1 / (math.sqrt(2) * 1000)) for _ in range(4)]
    w4 = [(r() % 2000 - 1000) * (1 / (math.sqrt(2) * 1000)) for _ in range(2)]
    show("backPropFirstWeights1", w1)
    show("backPropFirstWeights4", w4)


def backprop_epoch():
    w1 = [0.1, -0.2, 0.3, 0.4]   # hidden unit 2 from inputs 0, 1; then unit 3
    w4 = [0.5, -0.6]             # output unit 4 from hidden 2, 3
    thr = [0.0, 0.0, 0.05, -0.05, 0.1]
    eta, mom, tol = 0.5, 0.9, 0.1
    d1 = [0.0] * 4
    d4 = [0.0] * 2
    dthr = [0.0] * 5
    records = [((0, 0), 0), ((0, 1), 1), ((1, 0), 1), ((1, 1), 0)]
    rms_sum, rms_max = 0.0, 0.0
    correct = incorrect = unknown = 0
    small = 0.00001
    for (x0, x1), t in records:
        a = [float(x0), float(x1), 0.0, 0.0, 0.0]
        a[2] = logistic(thr[2] + w1[0] * a[0] + w1[1] * a[1])
        a[3] = logistic(thr[3] + w1[2] * a[0] + w1[3] * a[1])
        a[4] = logistic(thr[4] + w4[0] * a[2] + w4[1] * a[3])
        e = t - a[4]
        rms = math.sqrt(e * e / 1)
        rms_sum += rms
        rms_max = max(rms_max, rms)
        high = 1 if a[4] > 1 - tol else 0
        err = [0.0] * 5
        err[4] = e if abs(e) > tol else 0.0
        if high == 0:
            unknown += 1
        elif abs(e) > tol:
            incorrect += 1
        else:
            correct += 1
        delta = [0.0] * 5
        delta[4] = (1 - a[4]) * err[4] * a[4]
        g4 = [delta[4] * a[2], delta[4] * a[3]]
        err[2] += w4[0] * delta[4]
        err[3] += w4[1] * delta[4]
        gthr = [0.0] * 5
        gthr[4] = delta[4]
        delta[2] = (1 - a[2]) * err[2] * a[2]
        delta[3] = (1 - a[3]) * err[3] * a[3]
        g1 = [delta[2] * a[0], delta[2] * a[1], delta[3] * a[0], delta[3] * a[1]]
        gthr[2] = delta[2]
        gthr[3] = delta[3]

        def step(value, grad, prev):
            last = 0.0 if abs(prev) < small else prev
            change = eta * grad + mom * last
            return value + change, change

        for k in range(2):
            w4[k], d4[k] = step(w4[k], g4[k], d4[k])
        thr[4], dthr[4] = step(thr[4], gthr[4], dthr[4])
        for k in range(4):
            w1[k], d1[k] = step(w1[k], g1[k], d1[k])
        for u in (2, 3):
            thr[u], dthr[u] = step(thr[u], gthr[u], dthr[u])
    show("backPropWeights1", w1)
    show("backPropWeights4", w4)
    show("backPropThreshold", thr)
    show("backPropErrors", [rms_sum / 4, rms_max, correct / 4 * 100, incorrect / 4 * 100,
                            unknown / 4 * 100])


def kohonen_epoch(batch, conscience, beta):
    n, cols, inputs = 4, 2, 2
    w = [0.2, 0.1, 0.8, 0.3, 0.1, 0.9, 0.7, 0.6]
    records = [(0.0, 0.0), (1.0, 0.2), (0.3, 1.0), (0.9, 0.8)]
    lr0, max_epochs, threshold = 0.5, 10, 0.001
    lr, sigma = lr0, float(cols)
    dist = [((i % cols) - (j % cols)) ** 2 + ((i // cols) - (j // cols)) ** 2
            for i in range(n) for j in range(n)]
    win_rate = [0.0] * n
    bias = [0.0] * n
    num = [0.0] * (n * inputs)
    den = [0.0] * n
    winner = winner2 = 1
    winners = []
    win_sum = 0.0
    for x in records:
        out = []
        for i in range(n):
            wi = w[i * inputs:(i + 1) * inputs]
            s = sum((x[j] - wi[j]) ** 2 for j in range(inputs))
            out.append(10000.0 if sum(abs(v) for v in wi) == 0 else s)
        best = second = 10000.0
        for i in range(n):
            b = out[i] - bias[i]
            if b < best:
                second, best = best, out[i]
                winner2, winner = winner, i
            if b < second and b > best:
                second, winner2 = out[i], i
        win_sum += best
        winners.append((winner, winner2))
        if conscience > 0:
            for i in range(n):
                win_rate[i] += ((1.0 if i == winner else 0.0) - win_rate[i]) * beta
                bias[i] = (1.0 / n - win_rate[i]) * conscience
        e = 1 / (2 * sigma * sigma)
        for i in range(n):
            h = lr * math.exp(-e * dist[winner * n + i])
            if not h > threshold:
                continue
            for j in range(inputs):
                if batch:
                    num[i * inputs + j] += h * x[j]
                else:
                    old = 0.0 if abs(w[i * inputs + j]) < 0.00001 else w[i * inputs + j]
                    w[i * inputs + j] += h * (x[j] - old)
            if batch:
                den[i] += h
    confidence = (win_sum / 4) / math.sqrt(n)
    if batch:
        for i in range(n):
            d = den[i] if den[i] != 0 else 1.0
            for j in range(inputs):
                w[i * inputs + j] = num[i * inputs + j] / d
    t = 1 / max_epochs
    lr = lr0 * (0.05 / lr0) ** t
    sigma = cols * (0.2 / cols) ** t
    name = "kohonenBatch" if batch else "kohonenRecord"
    show(name + "Weights", w)
    show(name + "Winners", [v for p in winners for v in p])
    show(name + "After", [confidence, lr, sigma] + (bias if conscience > 0 else []))


if __name__ == "__main__":
    draws()
    backprop_epoch()
    kohonen_epoch(False, 0.0, 0.0)
    kohonen_epoch(True, 0.3, 0.1)
