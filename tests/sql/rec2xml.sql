-- REC2XML, the database's row-to-XML function the scoring scripts call: the
-- row element around one column element per column, named after the
-- column; names and values escaped, a NULL as a column with null="true", a
-- real as DM_applData writes it; an empty row tag is "row". Also through a
-- view (as the scripts score) and with no column at all.
CREATE TABLE rec2xml_people (id INTEGER, age INTEGER, income DOUBLE PRECISION, "a&b" VARCHAR(20));
INSERT INTO rec2xml_people VALUES (1, 35, 42000.5, 'Ann & "Bo"');
INSERT INTO rec2xml_people VALUES (2, NULL, 0.1, NULL);
INSERT INTO rec2xml_people VALUES (3, 7, 1e20, '<x>''y''');
SELECT p.id, REC2XML(1, 'COLATTVAL', '', p.age, p.income, p."a&b") FROM rec2xml_people p ORDER BY p.id;
SELECT REC2XML(1, 'COLATTVAL', 'rec', age) FROM rec2xml_people WHERE id = 1;
SELECT REC2XML(1,'COLATTVAL','');
CREATE VIEW rec2xml_view (id, r) AS SELECT id, REC2XML(1,'COLATTVAL','', income) FROM rec2xml_people;
SELECT v.id, v.r FROM rec2xml_view v WHERE v.id < 3 ORDER BY v.id;
SELECT DM_impApplData(REC2XML(1,'COLATTVAL','', age)) FROM rec2xml_people WHERE id = 3;
