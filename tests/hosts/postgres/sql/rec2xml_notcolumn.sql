-- REC2XML names each argument after its column: an argument that is no
-- column is refused while the query is planned, before any row.
CREATE TABLE people (id integer, age integer);
INSERT INTO people VALUES (1, 35);
SELECT REC2XML(1, 'COLATTVAL', '', age) FROM people;
SELECT REC2XML(1, 'COLATTVAL', '', age + 1) FROM people;
SELECT 'after';
