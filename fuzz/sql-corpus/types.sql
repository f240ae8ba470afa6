
CREATE TABLE every_type (
  c1 int2, c2 int8, c3 float(3), c4 double precision, c5 numeric(10), c6 numeric, c7 decimal(8,3),
  c8 char, c9 character(5), c10 varchar, c11 bit(3), c12 bit varying(7), c13 interval,
  c14 interval day to second(2), c15 time(2), c16 timetz, c17 timestamp, c18 bytea, c19 uuid,
  c20 jsonb, c21 inet, c22 integer[][], c23 "char", c24 boolean, c25 bigserial, c26 money, c27 xml,
  c28 int4, c29 timestamptz(0), c30 interval year to month, c31 smallserial, c32 text[],
  c33 pg_catalog.varchar(9), c34 character varying(12)[], c35 dec
);
