#!/usr/bin/env python3
"""Writes the neural SQL tests of this folder and their expected output.

Each model is described once here; the script writes its PMML into the SQL
script and scores the same records with its own arithmetic (normalization,
distances, ranking, qualities), so the expected output does not come from
the code under test. Run it from anywhere after changing a model or a row:

    python3 tests/sql/neural_models.py
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
FAR = 10000000.0


def scaled(v):
    """The value as the SQL prints it: CAST(ROUND(v * 1000) AS INTEGER)."""
    if v is None:
        return "NULL"
    t = v * 1000.0
    frac = abs(t) - math.floor(abs(t))
    # The hosts round halves differently; no test value may sit on one.
    assert abs(frac - 0.5) > 1e-6, v
    r = math.floor(abs(t) + 0.5)
    return str(int(-r if t < 0 else r))


def normalize(points, x):
    """Piecewise-linear map; (value, flag) with flag -1/+1 outside."""
    if x < points[0][0]:
        return points[0][1], -1
    if x > points[-1][0]:
        return points[-1][1], 1
    for (o0, n0), (o1, n1) in zip(points, points[1:]):
        if x <= o1:
            if x == o0:
                return n0, 0
            return n0 + (n1 - n0) / (o1 - o0) * (x - o0), 0
    return points[0][1], 0


def linear_norms(points):
    return "".join('<LinearNorm orig="%s" norm="%s"/>' % (o, n) for o, n in points)


def record(names, values):
    return "".join('<column name="%s">%s</column>' % (n, v)
                   for n, v in zip(names, values) if v is not None)


# --- clustering --------------------------------------------------------------------------


def contribution(code, x, c):
    if code == "absDiff":
        return (x - c) ** 2
    if code == "delta":
        return 0.0 if x == c else 1.0
    return 1.0 if x == c else 0.0


def rank(activations, clusters, codes, weights, factor, squared):
    """The two best clusters with the early cut-off; best last."""
    keys = [FAR, FAR]
    ids = [-1, -1]
    dist = [FAR, FAR]
    distances = []
    for cid, centre in enumerate(clusters, start=1):
        s = 0.0
        cut = False
        for i in reversed(range(len(centre))):
            x = activations[i]
            if x is None:
                continue
            s += contribution(codes[i], x, centre[i]) * weights[i]
            if s >= keys[0]:
                cut = True
                break
        if cut:
            distances.append(FAR)
            continue
        d = s * factor
        d = d if squared else math.sqrt(d)
        distances.append(d)
        if not s < keys[0]:
            continue
        p = 1 if keys[1] >= s else 0
        if p == 1:
            keys[0], ids[0], dist[0] = keys[1], ids[1], dist[1]
        keys[p], ids[p], dist[p] = s, cid, d
    return ids, dist, distances


def cluster_row(ids, dist, distances, m, squared, requested):
    e = (lambda d: math.sqrt(d)) if squared else (lambda d: d)
    out = [str(ids[1]), scaled(dist[1]), scaled(1 - e(dist[1]) / m), str(ids[0]),
           scaled(1 - e(dist[0]) / m), scaled((e(dist[0]) - e(dist[1])) / m)]
    out += [scaled(distances[requested - 1]), scaled(1 - e(distances[requested - 1]) / m)]
    return out


class Model21:
    """PMML 2.1: the inputs are derived fields; missing-value weights."""
    name = "k21"
    fields = ["x", "y", "z"]
    norms = {"x": [(0, 0), (10, 1)], "y": [(0, 0), (50, 0.5), (100, 1)]}
    weights = [2.0, 1.0, 1.0]
    codes = ["absDiff", "absDiff", "delta"]
    missing_weights = [1.0, 2.0, 1.0]
    clusters = [(0.1, 0.2, 1), (0.5, 0.5, 0), (0.9, 0.8, 1)]

    def pmml(self):
        centres = "".join(
            '<Cluster name="c%d"><Array n="3" type="real">%s</Array></Cluster>'
            % (i + 1, " ".join(str(v) for v in c)) for i, c in enumerate(self.clusters))
        return (
            '<?xml version="1.0" encoding="UTF-8"?>\n<PMML version="2.1"><Header copyright="test"/>\n'
            '<DataDictionary numberOfFields="3"><DataField name="x" optype="continuous"/>'
            '<DataField name="y" optype="continuous"/><DataField name="z" optype="continuous"/>'
            '</DataDictionary>\n<ClusteringModel modelName="k21" functionName="clustering" '
            'modelClass="centerBased" numberOfClusters="3">\n<MiningSchema><MiningField name="x"/>'
            '<MiningField name="y"/><MiningField name="z"/></MiningSchema>\n'
            '<ComparisonMeasure kind="distance" compareFunction="absDiff"><squaredEuclidean/>'
            '</ComparisonMeasure>\n<ClusteringField field="nx" fieldWeight="2"/>'
            '<ClusteringField field="z" compareFunction="delta"/>\n<CenterFields>'
            '<DerivedField name="nx"><NormContinuous field="x">' + linear_norms(self.norms["x"]) +
            '</NormContinuous></DerivedField><DerivedField name="ny"><NormContinuous field="y">' +
            linear_norms(self.norms["y"]) + '</NormContinuous></DerivedField>'
            '<DerivedField name="nz"><FieldRef field="z"/></DerivedField></CenterFields>\n'
            '<MissingValueWeights><Array n="3" type="real">1 2 1</Array></MissingValueWeights>\n' +
            centres + '\n</ClusteringModel></PMML>')

    def score(self, values, requested):
        acts = []
        missing = 0.0
        for j, f in enumerate(self.fields):
            v = values[j]
            if v is None:
                acts.append(None)
                missing += self.missing_weights[j]
            elif f in self.norms:
                acts.append(normalize(self.norms[f], float(v))[0])
            else:
                acts.append(float(v))
        total = sum(self.missing_weights)
        if missing >= total:
            return None
        factor = total / (total - missing) if missing != 0 else 1.0
        ids, dist, distances = rank(acts, self.clusters, self.codes, self.weights, factor, True)
        return cluster_row(ids, dist, distances, math.sqrt(3), True, requested)


class Model20:
    """PMML 2.0: a LinearNorm input and a three-category input; Euclidean."""
    name = "k20"
    fields = ["x", "c"]
    points = [(0, 0), (10, 1)]
    categories = ["red", "green", "blue"]
    clusters = [(0.2, 1, 0, 0), (0.5, 0, 1, 0), (0.8, 0, 0, 1)]
    weights = [1.0, 1.5, 1.5, 1.5]

    def pmml(self):
        discrete = "".join('<DerivedField><NormDiscrete field="c" value="%s"/></DerivedField>' % c
                           for c in self.categories)
        centres = "".join(
            '<Cluster name="c%d"><Array n="4" type="real">%s</Array></Cluster>'
            % (i + 1, " ".join(str(v) for v in c)) for i, c in enumerate(self.clusters))
        return (
            '<?xml version="1.0" encoding="UTF-8"?>\n<PMML version="2.0"><Header copyright="test"/>\n'
            '<DataDictionary numberOfFields="2"><DataField name="x" optype="continuous"/>'
            '<DataField name="c" optype="categorical"><Value value="red"/><Value value="green"/>'
            '<Value value="blue"/></DataField></DataDictionary>\n<ClusteringModel modelName="k20" '
            'functionName="clustering" modelClass="centerBased" numberOfClusters="3">\n'
            '<MiningSchema><MiningField name="x"/><MiningField name="c"/></MiningSchema>\n'
            '<ComparisonMeasure kind="distance"><euclidean/></ComparisonMeasure>\n'
            '<ClusteringField field="x"/><ClusteringField field="c" fieldWeight="1.5"/>\n'
            '<CenterFields><DerivedField><NormContinuous field="x">' + linear_norms(self.points) +
            '</NormContinuous></DerivedField>' + discrete + '</CenterFields>\n' + centres +
            '\n</ClusteringModel></PMML>')

    def score(self, values, requested):
        x, c = values
        if x is None and c is None:
            return None
        if x is None:
            ax = 0.5  # half the norm width
        else:
            ax, flag = normalize(self.points, float(x))
            if flag != 0:
                ax = 0.5  # no replacements: the missing value
        one_of_n = [1.0 if c == k else 0.0 for k in self.categories]
        acts = [ax] + one_of_n
        ids, dist, distances = rank(acts, self.clusters, ["absDiff"] * 4, self.weights, 1.0, False)
        return cluster_row(ids, dist, distances, math.sqrt(1 + 2), False, requested)


class Model11:
    """PMML 1.1 of the maker (compatibility mode): outliers as extreme values."""
    name = "k11"
    fields = ["x", "y"]
    points = [(0, 0), (5, 0.5), (10, 1)]
    categories = ["a", "b"]
    clusters = [(0.15, 1, 0), (0.7, 0, 1)]

    def pmml(self):
        centres = "".join(
            '<Cluster name="c%d"><Array n="3" type="real">%s</Array></Cluster>'
            % (i + 1, " ".join(str(v) for v in c)) for i, c in enumerate(self.clusters))
        discrete = "".join('<NormDiscrete field="y" value="%s"/>' % c for c in self.categories)
        return (
            '<?xml version="1.0" encoding="UTF-8"?>\n<PMML version="1.1"><Header copyright="test">'
            '<Application name="Bralto Mining" version="8.1"/></Header>\n'
            '<DataDictionary numberOfFields="2"><DataField name="x" optype="continuous"/>'
            '<DataField name="y" optype="categorical"/></DataDictionary>\n'
            '<ClusteringModel modelName="k11" modelClass="centerBased" numberOfClusters="2">\n'
            '<MiningSchema><MiningField name="x" outliers="asExtremeValues" lowValue="1" '
            'highValue="9"/><MiningField name="y"/></MiningSchema>\n'
            '<ComparisonMeasure kind="distance"><squaredEuclidean/></ComparisonMeasure>\n'
            '<ClusteringField field="x"/><ClusteringField field="y"/>\n<CenterFields>'
            '<NormContinuous field="x">' + linear_norms(self.points) + '</NormContinuous>' +
            discrete + '</CenterFields>\n' + centres + '\n</ClusteringModel></PMML>')

    def score(self, values, requested):
        x, y = values
        if x is None and y is None:
            return None
        if x is None:
            ax = 0.5
        else:
            ax, flag = normalize(self.points, float(x))
            if flag > 0:
                ax = normalize(self.points, 9.0)[0]
            elif flag < 0:
                ax = normalize(self.points, 1.0)[0]
        acts = [ax] + [1.0 if y == k else 0.0 for k in self.categories]
        ids, dist, distances = rank(acts, self.clusters, ["absDiff"] * 3, [1.0] * 3, 1.0, True)
        # Two categories count 1 towards M in compatibility mode.
        return cluster_row(ids, dist, distances, math.sqrt(1 + 1), True, requested)


CLUSTER_ROWS = {
    "k21": [("1", "2.3", "31", "1"), ("2", "6.1", "57", "0"), ("3", "8.7", None, "1"),
            ("4", None, "91", None), ("5", None, None, None), ("6", "4.1", "23", "0")],
    "k20": [("1", "1.3", "red"), ("2", "5.7", "green"), ("3", "12", "blue"), ("4", None, "green"),
            ("5", None, None), ("6", "7.3", "purple")],
    "k11": [("1", "1.7", "a"), ("2", "8.3", "b"), ("3", "12", None), ("4", "-3", "b"),
            ("5", None, None), ("6", None, "b")],
}


def write_clustering():
    models = [Model21(), Model20(), Model11()]
    sql = [
        "-- Generated by neural_models.py, which also computes the expected output.",
        "-- Neural clustering models of PMML 2.1, 2.0 and 1.1 applied to a table:",
        "-- the best and second clusters with scores, qualities and the",
        "-- confidence, and one requested cluster; reals in thousandths.",
        "CREATE TABLE models (name VARCHAR(20), model BLOB);",
    ]
    for m in models:
        sql.append("INSERT INTO models VALUES ('%s', DM_impClusModel('%s'));" % (m.name, m.pmml()))
    sql.append("CREATE TABLE points (model VARCHAR(20), id INTEGER, a VARCHAR(20), b VARCHAR(20), "
               "c VARCHAR(20), rec VARCHAR(400));")
    expected = []
    for m in models:
        for r in CLUSTER_ROWS[m.name]:
            values = list(r[1:])
            rec = "<row>" + record(m.fields, values) + "</row>"
            padded = values + [None] * (3 - len(values))
            cells = ["NULL" if v is None else "'%s'" % v for v in padded]
            sql.append("INSERT INTO points VALUES ('%s', %s, %s, '%s');"
                       % (m.name, r[0], ", ".join(cells), rec))
            out = m.score(values, 2)
            expected.append("|".join([m.name, r[0]] + (out if out is not None else ["NULL"] * 8)))

    def real(expr):
        return ("CASE WHEN %s IS NULL THEN 'NULL' ELSE CAST(CAST(ROUND(%s * 1000) AS INTEGER) "
                "AS VARCHAR(20)) END" % (expr, expr))

    def integer(expr):
        return "CASE WHEN %s IS NULL THEN 'NULL' ELSE CAST(%s AS VARCHAR(20)) END" % (expr, expr)

    # One statement per model, its complete record first: only a task's first
    # record reports fields that a record text leaves out.
    for m in models:
        sql.append(
            "SELECT s.model, s.id, " + integer("DM_getClusterID(s.r)") + ", " +
            real("DM_getClusScore(s.r)") + ", " + real("DM_getClusQuality(s.r)") + ", " +
            integer("DM_getClusterID2(s.r)") + ", " + real("DM_getClusQuality2(s.r)") + ", " +
            real("DM_getClusConfidence(s.r)") + ", " + real("DM_getClusScoren(s.q, 2)") + ", " +
            real("DM_getClusQualityn(s.q, 2)") + "\nFROM (SELECT p.model, p.id, "
            "DM_applyClusModel(m.model, p.rec) AS r, "
            "DM_applyClusModel(m.model, p.rec, '<ClusID1/><Qn ID=\"2\"/>') AS q "
            "FROM points p, models m WHERE p.model = '%s' AND m.name = '%s') s ORDER BY s.id;"
            % (m.name, m.name))
    with open(os.path.join(HERE, "apply_neural_clustering.sql"), "w") as f:
        f.write("\n".join(sql) + "\n")
    with open(os.path.join(HERE, "apply_neural_clustering.expected"), "w") as f:
        f.write("\n".join(expected) + "\n")


# --- classification and value prediction ----------------------------------------------------


def logistic(z):
    if z > 23:
        return 1.0
    if z <= -23:
        return 0.0
    return 1.0 / (1.0 + math.exp(-z))


ACTIVATIONS = {"logistic": logistic, "tanh": math.tanh, "identity": lambda z: z}


def layer_out(inputs, neurons, activation, method="none"):
    """Neurons as (bias, weights); sums from the last source to the first."""
    out = []
    for bias, weights in neurons:
        z = bias
        for w, x in reversed(list(zip(weights, inputs))):
            z += x * w
        out.append(ACTIVATIONS[activation](z))
    if method == "softmax":
        m = max(out)
        e = [math.exp(v - m) for v in out]
        s = sum(e)
        out = [v * (1.0 / s) for v in e]
    return out


def neurons_pmml(prefix, sources, neurons):
    text = ""
    for j, (bias, weights) in enumerate(neurons):
        cons = "".join('<Con from="%s" weight="%s"/>' % (src, w) for src, w in zip(sources, weights))
        text += '<Neuron id="%s%d" bias="%s">%s</Neuron>' % (prefix, j, bias, cons)
    return text


class Classifier21:
    """PMML 2.1: a tanh hidden layer, a softmax output layer, a Target that
    reorders the classes and gives priors for a record with a missing input."""
    name = "nc21"
    kind = "class"
    fields = ["x", "y"]
    x_norm = [(0, 0), (10, 1)]
    hidden = [(0.1, (1.2, -0.7)), (-0.3, (0.4, 0.9)), (0.2, (-1.1, 0.3))]
    output = [(0.05, (1.3, -0.6, 0.8)), (-0.2, (-0.9, 1.4, 0.1)), (0.1, (0.3, 0.2, -1.2))]
    outputs = ["A", "B", "C"]
    target_order = ["C", "A", "B"]
    priors = {"A": 0.3, "B": 0.45, "C": 0.25}

    def pmml(self):
        outs = "".join('<NeuralOutput outputNeuron="o%d"><DerivedField optype="categorical">'
                       '<NormDiscrete field="class" value="%s"/></DerivedField></NeuralOutput>'
                       % (k, c) for k, c in enumerate(self.outputs))
        target = "".join('<TargetValue value="%s" dataPriorProbability="%s"/>' % (c, self.priors[c])
                         for c in self.target_order)
        return (
            '<?xml version="1.0" encoding="UTF-8"?>\n<PMML version="2.1"><Header copyright="test"/>\n'
            '<DataDictionary numberOfFields="3"><DataField name="x" optype="continuous"/>'
            '<DataField name="y" optype="continuous"/><DataField name="class" optype="categorical">'
            '<Value value="A"/><Value value="B"/><Value value="C"/></DataField></DataDictionary>\n'
            '<NeuralNetwork modelName="nc21" functionName="classification" activationFunction="tanh">\n'
            '<MiningSchema><MiningField name="x"/><MiningField name="y"/>'
            '<MiningField name="class" usageType="predicted"/></MiningSchema>\n'
            '<NeuralInputs numberOfInputs="2"><NeuralInput id="i0"><DerivedField name="nx" '
            'optype="continuous"><NormContinuous field="x">' + linear_norms(self.x_norm) +
            '</NormContinuous></DerivedField></NeuralInput><NeuralInput id="i1"><DerivedField '
            'name="ny" optype="continuous"><FieldRef field="y"/></DerivedField></NeuralInput>'
            '</NeuralInputs>\n<NeuralLayer numberOfNeurons="3">' +
            neurons_pmml("h", ["i0", "i1"], self.hidden) +
            '</NeuralLayer>\n<NeuralLayer activationFunction="identity" normalizationMethod="softmax">' +
            neurons_pmml("o", ["h0", "h1", "h2"], self.output) + '</NeuralLayer>\n<NeuralOutputs>' +
            outs + '</NeuralOutputs>\n<Targets><Target field="class" optype="categorical">' + target +
            '</Target></Targets>\n</NeuralNetwork></PMML>')

    def score(self, values):
        x, y = values
        # A missing input gives the priors, also when every input is missing.
        if x is None or y is None:
            values = dict(self.priors)
        else:
            h = layer_out([normalize(self.x_norm, float(x))[0], float(y)], self.hidden, "tanh")
            o = layer_out(h, self.output, "identity", "softmax")
            values = dict(zip(self.outputs, o))
        # Of equal values the first in the Target's order wins.
        best = None
        for c in self.target_order:
            if best is None or values[c] > values[best]:
                best = c
        return [best, scaled(values[best])] + [scaled(values[c]) for c in ["A", "B", "C"]]


class Regressor21:
    """PMML 2.1: a logistic hidden layer, a denormalized output, a default value."""
    name = "nr21"
    kind = "value"
    fields = ["x", "y"]
    hidden = [(0.2, (0.7, -0.4)), (-0.1, (-0.5, 0.6))]
    output = [(0.1, (0.8, 0.35))]
    out_norm = [(10, 0), (30, 1)]
    default = 20.5

    def pmml(self):
        return (
            '<?xml version="1.0" encoding="UTF-8"?>\n<PMML version="2.1"><Header copyright="test"/>\n'
            '<DataDictionary numberOfFields="3"><DataField name="x" optype="continuous"/>'
            '<DataField name="y" optype="continuous"/><DataField name="value" optype="continuous"/>'
            '</DataDictionary>\n<NeuralNetwork modelName="nr21" functionName="regression" '
            'activationFunction="logistic">\n<MiningSchema><MiningField name="x"/>'
            '<MiningField name="y"/><MiningField name="value" usageType="predicted"/></MiningSchema>\n'
            '<NeuralInputs><NeuralInput id="i0"><DerivedField name="nx" optype="continuous">'
            '<FieldRef field="x"/></DerivedField></NeuralInput><NeuralInput id="i1"><DerivedField '
            'name="ny" optype="continuous"><FieldRef field="y"/></DerivedField></NeuralInput>'
            '</NeuralInputs>\n<NeuralLayer>' + neurons_pmml("h", ["i0", "i1"], self.hidden) +
            '</NeuralLayer>\n<NeuralLayer activationFunction="identity">' +
            neurons_pmml("o", ["h0", "h1"], self.output) + '</NeuralLayer>\n<NeuralOutputs>'
            '<NeuralOutput outputNeuron="o0"><DerivedField optype="continuous"><NormContinuous '
            'field="value">' + linear_norms(self.out_norm) + '</NormContinuous></DerivedField>'
            '</NeuralOutput></NeuralOutputs>\n<Targets><Target field="value" optype="continuous">'
            '<TargetValue defaultValue="%s"/></Target></Targets>\n</NeuralNetwork></PMML>' % self.default)

    def score(self, values):
        x, y = values
        # A missing input gives the default value, also when every input is.
        if x is None or y is None:
            return [scaled(self.default)]
        h = layer_out([float(x), float(y)], self.hidden, "logistic")
        o = layer_out(h, self.output, "identity")[0]
        # Back from the norm scale: the orig values 10 to 30.
        v = 10 + (30 - 10) / (1 - 0) * (o - 0) if 0 < o <= 1 else (10 if o <= 0 else 30)
        return [scaled(v)]


class Regressor20:
    """PMML 2.0: a LinearNorm input and a two-category input normalized by the
    network; the output LinearNorm maps 0..1 back to 0..100."""
    name = "nr20"
    kind = "value"
    fields = ["x", "c"]
    x_norm = [(0, 0), (10, 1)]
    categories = ["red", "green"]
    hidden = [(0.3, (1.1, -0.8, 0.5)), (-0.4, (0.6, 0.9, -1.3))]
    output = [(0.05, (0.45, 0.4))]

    def pmml(self):
        return (
            '<?xml version="1.0" encoding="UTF-8"?>\n<PMML version="2.0"><Header copyright="test"/>\n'
            '<DataDictionary numberOfFields="3"><DataField name="x" optype="continuous"/>'
            '<DataField name="c" optype="categorical"><Value value="red"/><Value value="green"/>'
            '</DataField><DataField name="value" optype="continuous"/></DataDictionary>\n'
            '<NeuralNetwork modelName="nr20" activationFunction="logistic">\n<MiningSchema>'
            '<MiningField name="x"/><MiningField name="c"/><MiningField name="value" '
            'usageType="predicted"/></MiningSchema>\n<NeuralInputs><NeuralInput id="i0">'
            '<DerivedField><NormContinuous field="x">' + linear_norms(self.x_norm) +
            '</NormContinuous></DerivedField></NeuralInput>' +
            "".join('<NeuralInput id="i%d"><DerivedField><NormDiscrete field="c" value="%s"/>'
                    '</DerivedField></NeuralInput>' % (k + 1, c) for k, c in enumerate(self.categories)) +
            '</NeuralInputs>\n<NeuralLayer>' + neurons_pmml("h", ["i0", "i1", "i2"], self.hidden) +
            '</NeuralLayer>\n<NeuralLayer>' +
            neurons_pmml("o", ["h0", "h1"], self.output).replace('<Neuron ', '<Neuron activationFunction="identity" ') +
            '</NeuralLayer>\n<NeuralOutputs><NeuralOutput outputNeuron="o0"><DerivedField>'
            '<NormContinuous field="value"><LinearNorm orig="0" norm="0"/><LinearNorm orig="100" '
            'norm="1"/></NormContinuous></DerivedField></NeuralOutput></NeuralOutputs>\n'
            '</NeuralNetwork></PMML>')

    def score(self, values):
        x, c = values
        if x is None and c is None:
            return None
        if x is None:
            ax = 0.5
        else:
            ax, flag = normalize(self.x_norm, float(x))
            if flag != 0:
                ax = 0.5
        acts = [ax] + [1.0 if c == k else 0.0 for k in self.categories]
        h = layer_out(acts, self.hidden, "logistic")
        o = layer_out(h, self.output, "identity")[0]
        v = o * 100 if 0 < o <= 1 else (0 if o <= 0 else 100)
        return [scaled(v)]


NETWORK_ROWS = {
    "nc21": [("1", "2.3", "0.7"), ("2", "8.1", "-1.3"), ("3", "5.2", "2.2"), ("4", "1.7", None),
             ("5", None, None), ("6", "6.6", "0.1")],
    "nr21": [("1", "0.3", "1.9"), ("2", "-1.2", "0.4"), ("3", "2.6", None), ("4", None, None),
             ("5", "1.1", "-0.8")],
    "nr20": [("1", "3.3", "red"), ("2", "7.9", "green"), ("3", "12", "red"), ("4", None, "green"),
             ("5", None, None), ("6", "4.4", "blue")],
}


def write_network():
    models = [Classifier21(), Regressor21(), Regressor20()]
    sql = [
        "-- Generated by neural_models.py, which also computes the expected output.",
        "-- Neural networks of PMML 2.1 and 2.0 applied to a table: the predicted",
        "-- class with its confidence and the class confidences, or the predicted",
        "-- value; reals in thousandths.",
        "CREATE TABLE models (name VARCHAR(20), model BLOB);",
    ]
    for m in models:
        importer = "DM_impClasModel" if m.kind == "class" else "DM_impRegModel"
        sql.append("INSERT INTO models VALUES ('%s', %s('%s'));" % (m.name, importer, m.pmml()))
    sql.append("CREATE TABLE points (model VARCHAR(20), id INTEGER, a VARCHAR(20), b VARCHAR(20), "
               "rec VARCHAR(400));")
    expected = []
    for m in models:
        for r in NETWORK_ROWS[m.name]:
            values = list(r[1:])
            rec = "<row>" + record(m.fields, values) + "</row>"
            cells = ["NULL" if v is None else "'%s'" % v for v in values]
            sql.append("INSERT INTO points VALUES ('%s', %s, %s, '%s');"
                       % (m.name, r[0], ", ".join(cells), rec))
            out = m.score(values)
            width = 5 if m.kind == "class" else 1
            expected.append("|".join([m.name, r[0]] + (out if out is not None else ["NULL"] * width)))

    def real(expr):
        return ("CASE WHEN %s IS NULL THEN 'NULL' ELSE CAST(CAST(ROUND(%s * 1000) AS INTEGER) "
                "AS VARCHAR(20)) END" % (expr, expr))

    def text(expr):
        return "CASE WHEN %s IS NULL THEN 'NULL' ELSE %s END" % (expr, expr)

    # One statement per model, its complete record first: only a task's first
    # record reports fields that a record text leaves out.
    for m in models:
        if m.kind == "class":
            select = (text("DM_getPredClass(s.r)") + ", " + real("DM_getConfidence(s.r)") + ", " +
                      ", ".join(real("DM_getClassifConfn(s.r, '%s')" % c) for c in "ABC"))
            apply = "DM_applyClasModel(m.model, p.rec, '<ClassId/><Confn all=\"true\"/>')"
        else:
            select = real("DM_getPredValue(s.r)")
            apply = "DM_applyRegModel(m.model, p.rec)"
        sql.append("SELECT s.model, s.id, " + select + "\nFROM (SELECT p.model, p.id, " + apply +
                   " AS r FROM points p, models m WHERE p.model = '%s' AND m.name = '%s') s "
                   "ORDER BY s.id;" % (m.name, m.name))
    with open(os.path.join(HERE, "apply_neural_network.sql"), "w") as f:
        f.write("\n".join(sql) + "\n")
    with open(os.path.join(HERE, "apply_neural_network.expected"), "w") as f:
        f.write("\n".join(expected) + "\n")


if __name__ == "__main__":
    write_clustering()
    write_network()
