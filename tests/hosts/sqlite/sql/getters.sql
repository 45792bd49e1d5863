SELECT DM_getPredClass('<ClassId>yes</ClassId>');
SELECT DM_getPredClass('<ClassId></ClassId>') IS NULL, length(DM_getPredClass('<ClassId></ClassId>'));
SELECT DM_getPredClass('<ClassId/>') IS NULL, DM_getPredClass('no element') IS NULL;
SELECT DM_getClassifConfn('<Confn ID="B">0.25</Confn>', 'B'), DM_getClassifConfn('<Confn ID="B">0.25</Confn>', 'b') IS NULL;
SELECT round(DM_getPredConf('<predVal>10</predVal><predStdDev>2</predStdDev>', 8, 12), 2);
SELECT DM_getPredDev('<predVal>10</predVal><predStdDev>2</predStdDev>', 100);
SELECT DM_xmlElement('<r><a x="1">t</a></r>', 'a'), DM_xmlContent('<r><a x="1">t</a></r>', 'a');
SELECT DM_getRBFRegionID(r), DM_getPredValue(r) FROM (SELECT '<predVal>7</predVal><RegionID>3</RegionID>' AS r);
