-- Orders schema, written by hand
/* a block
   comment */
CREATE SCHEMA sales;
CREATE DOMAIN positive_amount AS numeric(12,2) CHECK (VALUE > 0.00);
CREATE DOMAIN quantity AS integer NOT NULL CHECK (VALUE >= 1);
CREATE TYPE order_state AS ENUM ('open', 'paid', 'shipped');
CREATE TABLE customer (
  id serial PRIMARY KEY,
  "Full Name" varchar(80) NOT NULL,
  email text UNIQUE,       -- a unique key of its own
  created timestamp(3) with time zone,
  rating real
);
CREATE TABLE sales.product (code char(8) PRIMARY KEY, price positive_amount, tags text[]);
CREATE TABLE "Order" (
  customer_id integer NOT NULL REFERENCES customer,
  order_no integer NOT NULL,
  state order_state NOT NULL DEFAULT 'open',
  placed date,
  PRIMARY KEY (customer_id, order_no)
);
CREATE TABLE order_line (
  customer_id integer, order_no integer, line_no smallint,
  product_code char(8), qty quantity, amount positive_amount,
  billing_customer integer, shipping_customer integer,
  CONSTRAINT order_line_pk PRIMARY KEY (customer_id, order_no, line_no),
  FOREIGN KEY (customer_id, order_no) REFERENCES "Order" (customer_id, order_no)
);
ALTER TABLE ONLY order_line ADD CONSTRAINT line_product FOREIGN KEY (product_code) REFERENCES sales.product (code);
ALTER TABLE order_line ADD CONSTRAINT billed_to FOREIGN KEY (billing_customer) REFERENCES customer (id),
  ADD CONSTRAINT shipped_to FOREIGN KEY (shipping_customer) REFERENCES customer (id);
ALTER TABLE customer ALTER COLUMN rating SET NOT NULL;
ALTER TABLE customer ADD COLUMN note varchar;
CREATE VIEW open_orders AS SELECT * FROM "Order" WHERE state = 'open';
CREATE INDEX order_placed ON "Order" (placed);
CREATE FUNCTION total(integer) RETURNS numeric AS $$ SELECT 1::numeric $$ LANGUAGE sql;
CREATE FUNCTION touch() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NEW; END $$;
CREATE TRIGGER customer_touch BEFORE UPDATE ON customer FOR EACH ROW EXECUTE FUNCTION touch();
INSERT INTO customer ("Full Name", rating) VALUES ('Ann', 1), ('Bob', 2);
GRANT SELECT ON customer TO PUBLIC;
COMMENT ON TABLE customer IS 'people';
