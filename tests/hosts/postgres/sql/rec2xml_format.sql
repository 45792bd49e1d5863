-- The one format REC2XML knows is COLATTVAL.
CREATE TABLE people (id integer, age integer);
INSERT INTO people VALUES (1, 35);
SELECT REC2XML(1, 'COLATTVAL_XML', '', age) FROM people;
