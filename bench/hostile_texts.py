#!/usr/bin/env python3
"""Hostile texts through SQL, timed side by side in one run.

    bench/hostile_texts.py BUILD [BASELINE_BUILD]

For each build (a build tree with qrxsql and the PostgreSQL module qrxpg.so)
the texts go through DM_impClasModel, in the SQLite host (qrxsql: wall time
and the process's peak memory) and in a throw-away PostgreSQL server
(scripts/pgtest-server.sh; psql's wall time):

  entity     an internal entity of 100,000 characters referred to 10,000
             times in an attribute (133 KB), beside "same size": a plain
             document of the same length;
  attrs N    N attributes on one element (0, 10,000, 20,000 the most one
             element may have, 40,000, 160,000), with the cost per attribute
             above the plain document's;
  cancel     on PostgreSQL with statement_timeout = '100ms': the entity text,
             160,000 attributes, 350,000 attributes (the 4 MB value limit),
             and 12 elements of 20,000 attributes each: the time until the
             statement ends, its message, and whether the session goes on.

QRX_HOSTILE_SKIP_BASELINE_ENTITY=1 leaves the entity text out of the
baseline's runs (it takes about 4 GB and 20 s there).
"""
import os
import subprocess
import sys
import tempfile
import time

SRC = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

TREE = """<PMML version="2.1">
  <Header copyright="bench" description="Credit risk from age and income"/>
  <DataDictionary numberOfFields="3">
    <DataField name="age" optype="continuous"/>
    <DataField name="income" optype="continuous"/>
    <DataField name="risk" optype="categorical"><Value value="high"/><Value value="low"/></DataField>
  </DataDictionary>
  <TreeModel modelName="risk_tree" functionName="classification" splitCharacteristic="binarySplit">
    <MiningSchema>
      <MiningField name="age"/><MiningField name="income"/><MiningField name="risk" usageType="predicted"/>
    </MiningSchema>
    <Node score="low" recordCount="100"><True/>
      <Node score="high" recordCount="40"><SimplePredicate field="age" operator="lessThan" value="30"/></Node>
      <Node score="low" recordCount="60"><SimplePredicate field="age" operator="greaterOrEqual" value="30"/></Node>
    </Node>
  </TreeModel>
</PMML>
"""
HEADER = '<Header copyright="bench" description="Credit risk from age and income"/>'


def entity_text(declared):
    doctype = '<!DOCTYPE PMML [<!ENTITY e "' + 'x' * 100000 + '">]>\n'
    refs = '&e;' * 10000
    if declared:
        return doctype + TREE.replace(HEADER, '<Header copyright="' + refs + '"/>', 1)
    return ' ' * len(doctype) + TREE.replace(HEADER, '<Header copyright="' + 'x' * len(refs) + '"/>', 1)


def attribute_text(n):
    """The tree with n attributes on its header (which has two of its own),
    or as it is for n = 0."""
    attrs = ''.join(' a%d="v"' % i for i in range(max(n - 2, 0)))
    return TREE.replace('<Header copyright="bench"', '<Header' + attrs + ' copyright="bench"', 1)


def crowded_elements(n, elements):
    """elements Extension elements in the header, each of n attributes."""
    attrs = ''.join(' a%d="v"' % i for i in range(n))
    return TREE.replace(HEADER, '<Header copyright="bench">' + ('<Extension' + attrs + '/>') * elements + '</Header>',
                        1)


def statement(text):
    return "SELECT length(DM_impClasModel('" + text.replace("'", "''") + "'));\n"


def run_sqlite(build, text):
    """Wall seconds, peak memory (MB) and the first line of the outcome."""
    with tempfile.NamedTemporaryFile('w', suffix='.sql', delete=False) as f:
        f.write(statement(text))
        path = f.name
    try:
        start = time.monotonic()
        p = subprocess.run(['/usr/bin/time', '-f', '%M', os.path.join(build, 'hosts/sqlite/qrxsql'), '-list',
                            ':memory:', path], capture_output=True, text=True)
        wall = time.monotonic() - start
    finally:
        os.unlink(path)
    lines = p.stderr.strip().splitlines()
    peak = int(lines[-1]) / 1024.0 if lines and lines[-1].isdigit() else float('nan')
    said = (p.stdout.strip() or (lines[0] if len(lines) > 1 else '')).splitlines()
    return wall, peak, (said[0] if said else '')[:90]


class Server:
    def __init__(self, build):
        self.state = tempfile.mktemp(prefix='qrxhostile.', suffix='.env')
        env = dict(os.environ, LANG='C.UTF-8')
        subprocess.run([os.path.join(SRC, 'scripts/pgtest-server.sh'), 'start', self.state, '--module',
                        os.path.join(build, 'hosts/postgres/qrxpg.so'), '--script',
                        os.path.join(build, 'hosts/postgres/qrxpg--1.0.sql')], check=True, env=env,
                       stdout=subprocess.DEVNULL)
        self.env = dict(env)
        with open(self.state) as f:
            for line in f:
                name, _, value = line.strip().partition('=')
                if name:
                    self.env[name] = value.strip("'\"")

    def psql(self, sql):
        """The seconds of each statement (psql's timing) and the output,
        errors included, without the timing lines."""
        p = subprocess.run(['psql', '-X', '-q', '-A', '-t'], input='\\timing on\n' + sql, capture_output=True,
                           text=True, env=self.env)
        times, said = [], []
        for line in (p.stdout + p.stderr).splitlines():
            if line.startswith('Time: '):
                times.append(float(line.split()[1]) / 1000.0)
            elif line.strip():
                said.append(line)
        return times, said

    def import_seconds(self, text, runs):
        """The least time of runs imports of text, and the first outcome."""
        times, said = self.psql(statement(text) * runs)
        return min(times), said[0] if said else ''

    def stop(self):
        subprocess.run([os.path.join(SRC, 'scripts/pgtest-server.sh'), 'stop', self.state], env=self.env,
                       stdout=subprocess.DEVNULL)


def least_sqlite(build, text, runs):
    results = [run_sqlite(build, text) for _ in range(runs)]
    return min(r[0] for r in results), max(r[1] for r in results), results[0][2]


def measure(label, build, skip_entity, runs=3):
    print('== %s (%s)' % (label, build))
    server = Server(build)
    try:
        # The server's first load of the module is not timed.
        server.psql(statement(attribute_text(0)))
        print('%-28s %10s %10s %10s  %s' % ('text', 'sqlite s', 'sqlite MB', 'pg s', 'outcome (sqlite | pg)'))
        if not skip_entity:
            for declared, name in ((False, 'entity: same size, plain'), (True, 'entity: declared')):
                text = entity_text(declared)
                s_wall, s_peak, s_said = least_sqlite(build, text, runs)
                p_wall, p_said = server.import_seconds(text, runs)
                print('%-28s %10.3f %10.1f %10.3f  %s | %s' % (name, s_wall, s_peak, p_wall, s_said, p_said[:70]))
        base = None
        for n in (0, 10000, 20000, 40000, 160000):
            text = attribute_text(n)
            s_wall, s_peak, s_said = least_sqlite(build, text, runs)
            p_wall, p_said = server.import_seconds(text, runs)
            extra = ''
            if base is None:
                base = (s_wall, p_wall)
            else:
                extra = '  per attribute: sqlite %.2f us, pg %.2f us' % ((s_wall - base[0]) / n * 1e6,
                                                                       (p_wall - base[1]) / n * 1e6)
            print('%-28s %10.3f %10.1f %10.3f  %s | %s%s' % ('attrs %d' % n, s_wall, s_peak, p_wall, s_said,
                                                           p_said[:20], extra))
        cases = [('entity', entity_text(True))] if not skip_entity else []
        cases += [('attrs 160000', attribute_text(160000)), ('attrs 350000', attribute_text(350000)),
                  ('20000 x 12 elements', crowded_elements(20000, 12))]
        for name, text in cases:
            times, said = server.psql("SET statement_timeout = '100ms';\n" + statement(text) +
                                      "RESET statement_timeout;\nSELECT 'the session goes on';\n")
            error = next((line for line in said if 'ERROR' in line), said[0] if said else '')
            goes_on = 'the session goes on' if 'the session goes on' in said else 'the session ended'
            print('%-28s %10s %10s %10.3f  %s | %s' % ('cancel at 100ms: ' + name, '', '', times[1], error[:70],
                                                      goes_on))
    finally:
        server.stop()


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    measure('this build', os.path.abspath(sys.argv[1]), False)
    if len(sys.argv) > 2:
        # Minutes where reading is quadratic: each text once.
        measure('baseline', os.path.abspath(sys.argv[2]), os.environ.get('QRX_HOSTILE_SKIP_BASELINE_ENTITY') == '1',
                runs=1)
    return 0


if __name__ == '__main__':
    sys.exit(main())
