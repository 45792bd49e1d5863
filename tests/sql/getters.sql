SELECT DM_getPredClass('<ClassId>yes</ClassId>');
SELECT CASE WHEN DM_getPredClass('<ClassId/>') IS NULL THEN 'NULL' ELSE 'value' END;
SELECT CAST(ROUND(DM_getConfidence('<ClassId>yes</ClassId><Confidence>0.75</Confidence>') * 1000) AS INTEGER);
SELECT CAST(ROUND(DM_getPredValue('<predVal>312.5</predVal>') * 1000) AS INTEGER);
SELECT CAST(ROUND(DM_getPredConf('<predVal>10</predVal><predStdDev>2</predStdDev>', 8, 12) * 100) AS INTEGER);
