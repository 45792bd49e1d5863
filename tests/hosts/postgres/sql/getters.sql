-- Result getters and XML functions through the extension; NULL inputs reach
-- the entry points, which give NULL.
SELECT DM_getPredClass('<ClassId>yes</ClassId>');
SELECT DM_getPredClass('<ClassId/>') IS NULL, DM_getPredClass(NULL) IS NULL;
SELECT DM_getClassifConfn('<Confn ID="B">0.25</Confn>', 'B'), DM_getClassifConfn('<Confn ID="B">0.25</Confn>', 'b') IS NULL;
SELECT round(DM_getPredConf('<predVal>10</predVal><predStdDev>2</predStdDev>', 8, 12)::numeric, 2);
SELECT DM_getPredDev('<predVal>10</predVal><predStdDev>2</predStdDev>', 100);
SELECT DM_xmlElement('<r><a x="1">t</a></r>', 'a'), DM_xmlContent('<r><a x="1">t</a></r>', 'a');
SELECT DM_getRBFRegionID(r), DM_getPredValue(r) FROM (VALUES ('<predVal>7.5</predVal><RegionID>3</RegionID>')) AS t(r);
SELECT DM_getClusterID(r), DM_getClusScore(r) FROM (VALUES ('<ClusID1>2</ClusID1><Score1>0.5</Score1>'), (NULL)) AS t(r);
-- Texts outside ASCII cross in both directions.
SELECT DM_getPredClass('<ClassId>grün</ClassId>'), length(DM_getPredClass('<ClassId>grün</ClassId>'));
-- A long text whose first character outside ASCII comes late, and one that
-- begins with it.
SELECT DM_getPredClass('<ClassId>abcdefghijklmnopqrstü</ClassId>'), length(DM_getPredClass('<ClassId>abcdefghijklmnopqrstü</ClassId>'));
SELECT DM_getPredClass('<ClassId>äbcdefghijklmnopqrst</ClassId>'), length(DM_getPredClass('<ClassId>äbcdefghijklmnopqrst</ClassId>'));
SELECT length(DM_xmlContent('<a>' || repeat('x', n) || 'é' || repeat('y', m) || '</a>', 'a')) FROM (VALUES (70, 0), (60, 9), (120, 30)) AS t(n, m);
-- Every row of the table is declared, with a parallel safety.
SELECT count(*) > 20, count(*) FILTER (WHERE proparallel NOT IN ('s', 'r')) FROM pg_proc WHERE prosrc LIKE 'qrxpg\_%';
