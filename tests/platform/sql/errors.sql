SELECT 'before';
SELECT DM_closeModel(1);
SELECT 'after';
