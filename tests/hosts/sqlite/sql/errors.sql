SELECT 'before';
SELECT DM_closeModelNoCache(1);
SELECT 'after';
