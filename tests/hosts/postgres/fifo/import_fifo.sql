-- A FIFO in the import directory (made by the test before it runs) is
-- refused at once as a file that cannot be read; the backend never waits.
SELECT DM_impClasFile('fifo') IS NULL;
