-- An entry point's error fails the statement with its SQLSTATE and text.
SELECT 'before';
SELECT DM_closeModelNoCache(1);
SELECT 'after';
