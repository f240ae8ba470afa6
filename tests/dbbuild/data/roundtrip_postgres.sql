-- A small shop, as a designer would have it in PostgreSQL: composite keys, a role-named
-- foreign key (support_rep_id), a self-reference (reports_to), nullable and non-null
-- columns, numeric with precision and scale, the common types, domains (one over another,
-- one NOT NULL), an enum, arrays,
-- a partitioned table and a view.
CREATE DOMAIN positive_amount AS numeric(10,2) CHECK (VALUE > 0);
CREATE DOMAIN invoice_amount AS positive_amount CHECK (VALUE < 1000000);
CREATE DOMAIN stock_code AS varchar(12) NOT NULL CHECK (VALUE ~ '^[A-Z0-9$]+$');
CREATE TYPE order_status AS ENUM ('new', 'paid', 'shipped', 'it''s back');

CREATE TABLE region (
  region_id integer PRIMARY KEY,
  name varchar(40) NOT NULL
);

CREATE TABLE employee (
  employee_id integer PRIMARY KEY,
  last_name varchar(40) NOT NULL,
  first_name varchar(40),
  reports_to integer REFERENCES employee (employee_id),
  hired_on date,
  starts_at time,
  email text
);

CREATE TABLE customer (
  customer_id bigint PRIMARY KEY,
  company varchar(80) NOT NULL,
  support_rep_id integer REFERENCES employee (employee_id),
  region_id integer NOT NULL REFERENCES region (region_id),
  active boolean NOT NULL,
  created_at timestamp,
  credit numeric(10,2)
);

CREATE TABLE product (
  product_id integer PRIMARY KEY,
  code uuid NOT NULL,
  name varchar(60) NOT NULL,
  price positive_amount NOT NULL,
  weight real,
  density double precision,
  specs json,
  details jsonb,
  picture bytea,
  description text,
  keywords text[],
  sizes integer[]
);

CREATE TABLE warehouse (
  warehouse_id smallint PRIMARY KEY,
  code stock_code,
  region_id integer REFERENCES region (region_id),
  name varchar(40) NOT NULL
);

CREATE TABLE stock (
  warehouse_id smallint NOT NULL REFERENCES warehouse (warehouse_id),
  product_id integer NOT NULL REFERENCES product (product_id),
  quantity integer NOT NULL,
  counted_at timestamptz,
  PRIMARY KEY (warehouse_id, product_id)
);

CREATE TABLE orders (
  order_id bigint PRIMARY KEY,
  customer_id bigint NOT NULL REFERENCES customer (customer_id),
  status order_status NOT NULL,
  ordered_at timestamptz NOT NULL,
  note text
);

CREATE TABLE order_line (
  order_id bigint NOT NULL REFERENCES orders (order_id),
  line_no smallint NOT NULL,
  product_id integer NOT NULL REFERENCES product (product_id),
  quantity smallint NOT NULL,
  unit_price numeric(10,2) NOT NULL,
  discount numeric(5,4),
  PRIMARY KEY (order_id, line_no)
);

CREATE TABLE shipment (
  order_id bigint NOT NULL,
  line_no smallint NOT NULL,
  shipment_no integer NOT NULL,
  shipped_on date,
  PRIMARY KEY (order_id, line_no, shipment_no),
  FOREIGN KEY (order_id, line_no) REFERENCES order_line (order_id, line_no)
);

CREATE TABLE invoice (
  invoice_id integer PRIMARY KEY,
  order_id bigint NOT NULL UNIQUE REFERENCES orders (order_id),
  total invoice_amount NOT NULL,
  paid boolean
);

CREATE TABLE tag (
  tag_id integer PRIMARY KEY,
  label varchar(30) NOT NULL UNIQUE
);

CREATE TABLE product_tag (
  product_id integer NOT NULL REFERENCES product (product_id),
  tag_id integer NOT NULL REFERENCES tag (tag_id),
  PRIMARY KEY (product_id, tag_id)
);

CREATE TABLE reading (
  warehouse_id smallint NOT NULL REFERENCES warehouse (warehouse_id),
  taken_at timestamptz NOT NULL,
  celsius real,
  PRIMARY KEY (warehouse_id, taken_at)
) PARTITION BY RANGE (taken_at);
CREATE TABLE reading_2025 PARTITION OF reading FOR VALUES FROM ('2025-01-01') TO ('2026-01-01');
CREATE TABLE reading_2026 PARTITION OF reading FOR VALUES FROM ('2026-01-01') TO ('2027-01-01');

CREATE VIEW customer_orders AS
  SELECT c.customer_id, c.company, o.order_id, o.ordered_at FROM customer c JOIN orders o USING (customer_id);
