-- An expression outside a planned query (a check constraint) cannot learn
-- its arguments' names: REC2XML fails when it runs, and says how else to
-- call it.
SELECT qrx_rec2xml(1, 'COLATTVAL', '', 'x', 5);
CREATE TABLE marks (id integer CHECK (REC2XML(1, 'COLATTVAL', '', id) <> ''));
INSERT INTO marks VALUES (1);
SELECT 'after';
