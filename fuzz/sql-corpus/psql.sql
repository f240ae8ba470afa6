\set ON_ERROR_STOP on
CREATE SCHEMA s;
CREATE TYPE s.mood AS ENUM ('sad', 'ok');
CREATE TABLE s.a (id int PRIMARY KEY, m s.mood);
CREATE TABLE b (id int PRIMARY KEY, a_id int REFERENCES s.a, note text DEFAULT 'one
\two; three', tag text DEFAULT E'it\'s');
CREATE FUNCTION f() RETURNS int LANGUAGE sql AS $body$ SELECT 1 /* a
\ comment; */ $body$;
CREATE FUNCTION g() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT CASE WHEN true THEN 1 END; SELECT 2; END;
COPY b (id,
  note) FROM stdin;
1	CREATE TABLE x (
\.
\copy b from stdin
2	y
\.
CREATE MATERIALIZED VIEW v AS SELECT id FROM b;
CREATE UNIQUE INDEX v_id ON v (id);
CREATE TABLE made AS SELECT id FROM b;
ALTER TABLE made ADD PRIMARY KEY (id);
CREATE TABLE c (made_id int REFERENCES made, b_id int REFERENCES b);
ALTER TABLE b ADD CHECK (id > 0);
CREATE TEXT SEARCH CONFIGURATION ts (COPY = english);
DROP SCHEMA s CASCADE;
