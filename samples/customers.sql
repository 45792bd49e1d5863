-- The sample table that run.sh scores.
CREATE TABLE customers (id INTEGER, age DOUBLE PRECISION, income DOUBLE PRECISION);
INSERT INTO customers VALUES (1, 25, 15000);
INSERT INTO customers VALUES (2, 45, 18000);
INSERT INTO customers VALUES (3, 52, 60000);
INSERT INTO customers VALUES (4, 33, 25000);
INSERT INTO customers VALUES (5, 19, 9000);
INSERT INTO customers VALUES (6, 61, 42000);
INSERT INTO customers VALUES (7, NULL, 30000);
