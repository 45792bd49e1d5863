#!/usr/bin/env python3
"""The trained RBF model of samples/rbf_trained.pmml applied to held-out points.

The model was trained by the RBF training of this system on y = 3 + sin(x1)
+ 0.5 x2^2 (test sampleModelIsTheOneTheEngineTrains in
tests/scoring/test_rbf_training.cpp, which also shows that the PMML predicts
what the trained engine predicts). This script evaluates the PMML by the
model's formula, independently of the library:
  prediction = mean + sum over center regions of w * exp(-D/n),
  D = sum over the dimensions of (c - x)^2 / u (u the region's variance, the
  root's where the region's is 0), n = 2 dimensions present.

Run: python3 apply_rbf_trained.py sql > apply_rbf_trained.sql
     python3 apply_rbf_trained.py > apply_rbf_trained.expected"""
import math
import os
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
PMML = os.path.join(HERE, "..", "..", "samples", "rbf_trained.pmml")
# The root mean squared error of the training's test records (the test
# pass), from the same run.
TEST_RMSE = 0.43862401470217394


def points(count, offset):
    for i in range(count):
        k = i + offset
        x1 = -2 + 4 * math.fmod(k * 0.6180339887498949, 1.0)
        x2 = -1.5 + 3 * math.fmod(k * 0.4142135623730950 + 0.25, 1.0)
        yield k, x1, x2, 3 + math.sin(x1) + 0.5 * x2 * x2


def floats(element, tag):
    return [float(v) for v in element.find(tag).find("Array").text.split()]


def model():
    root = ET.parse(PMML).getroot()
    rbf = root.find("RBFModel")
    regions = []
    for r in rbf.findall("Region"):
        if r.get("type") == "CONSTANT":
            raise SystemExit("the sample has no constant regions")
        regions.append((r.get("parentName") == "0", float(r.get("weight")),
                        floats(r, "Centers"), floats(r, "Variances")))
    root_units = [u for is_root, _, _, u in regions if is_root][0]
    return float(rbf.get("meanPredictedValue")), regions, root_units


def predict(x, mean, regions, root_units):
    total = 0.0
    for _, w, c, u in regions:
        d = 0.0
        for dim, v in enumerate(x):
            unit = u[dim] if u[dim] > 0 else root_units[dim]
            d += (c[dim] - v) ** 2 / unit
        total += w * math.exp(-d / len(x))
    return mean + total


def main():
    held = list(points(12, 1000))
    if len(sys.argv) > 1 and sys.argv[1] == "sql":
        print("-- The RBF model that training made from y = 3 + sin(x1) + 0.5 x2^2"
              " (samples/rbf_trained.pmml),\n-- imported and applied to held-out points;"
              " their mean squared error stays within\n-- (1.5 x the test records' RMSE)^2."
              " Generated, with the expected values, by apply_rbf_trained.py.")
        print("CREATE TABLE models (name VARCHAR(20), model BLOB);")
        # Imported from the import directory (the samples).
        print("INSERT INTO models VALUES ('trained', DM_impRegFile('rbf_trained.pmml'));")
        print("CREATE TABLE points (id INTEGER, rec VARCHAR(200), y DOUBLE PRECISION);")
        for k, x1, x2, y in held:
            print(f"INSERT INTO points VALUES ({k}, '<row><column name=\"x1\">{x1!r}</column>"
                  f"<column name=\"x2\">{x2!r}</column></row>', {y!r});")
        print("SELECT p.id, CAST(CAST(ROUND(DM_getPredValue(DM_applyRegModel(m.model, p.rec)) * 1000)"
              " AS INTEGER) AS VARCHAR(20))\nFROM points p, models m WHERE m.name = 'trained' ORDER BY p.id;")
        limit = (1.5 * TEST_RMSE) ** 2
        print("SELECT CASE WHEN AVG((DM_getPredValue(DM_applyRegModel(m.model, p.rec)) - p.y)"
              " * (DM_getPredValue(DM_applyRegModel(m.model, p.rec)) - p.y)) < "
              f"{limit!r}\n            THEN 'within' ELSE 'outside' END\n"
              "FROM points p, models m WHERE m.name = 'trained';")
        return
    mean, regions, root_units = model()
    squares = 0.0
    for k, x1, x2, y in held:
        p = predict([x1, x2], mean, regions, root_units)
        squares += (p - y) ** 2
        print(f"{k}|{math.floor(p * 1000 + 0.5)}")
    print("within" if squares / len(held) < (1.5 * TEST_RMSE) ** 2 else "outside")


if __name__ == "__main__":
    main()
