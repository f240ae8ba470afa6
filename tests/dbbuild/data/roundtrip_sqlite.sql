-- A small shop, as a designer would have it in SQLite: composite keys, a role-named foreign
-- key (support_rep_id), a self-reference (reports_to), nullable and non-null columns,
-- numeric with precision and scale, the common types and a view.
PRAGMA foreign_keys = ON;

CREATE TABLE region (
  region_id INTEGER NOT NULL PRIMARY KEY,
  name VARCHAR(40) NOT NULL
);

CREATE TABLE employee (
  employee_id INTEGER NOT NULL PRIMARY KEY,
  last_name VARCHAR(40) NOT NULL,
  first_name VARCHAR(40),
  reports_to INTEGER REFERENCES employee (employee_id),
  hired_on DATE,
  starts_at TIME,
  email TEXT
);

CREATE TABLE customer (
  customer_id BIGINT NOT NULL PRIMARY KEY,
  company VARCHAR(80) NOT NULL,
  support_rep_id INTEGER REFERENCES employee (employee_id),
  region_id INTEGER NOT NULL REFERENCES region (region_id),
  active BOOLEAN NOT NULL,
  created_at TIMESTAMP,
  credit NUMERIC(10,2)
);

CREATE TABLE product (
  product_id INTEGER NOT NULL PRIMARY KEY,
  code UUID NOT NULL,
  name VARCHAR(60) NOT NULL,
  price NUMERIC(10,2) NOT NULL,
  weight REAL,
  density DOUBLE PRECISION,
  specs JSON,
  picture BLOB,
  description TEXT
);

CREATE TABLE warehouse (
  warehouse_id SMALLINT NOT NULL PRIMARY KEY,
  region_id INTEGER REFERENCES region (region_id),
  name VARCHAR(40) NOT NULL
);

CREATE TABLE stock (
  warehouse_id SMALLINT NOT NULL REFERENCES warehouse (warehouse_id),
  product_id INTEGER NOT NULL REFERENCES product (product_id),
  quantity INTEGER NOT NULL,
  counted_at TIMESTAMP,
  PRIMARY KEY (warehouse_id, product_id)
);

CREATE TABLE orders (
  order_id BIGINT NOT NULL PRIMARY KEY,
  customer_id BIGINT NOT NULL REFERENCES customer (customer_id),
  ordered_at TIMESTAMP NOT NULL,
  note TEXT
);

CREATE TABLE order_line (
  order_id BIGINT NOT NULL REFERENCES orders (order_id),
  line_no SMALLINT NOT NULL,
  product_id INTEGER NOT NULL REFERENCES product (product_id),
  quantity SMALLINT NOT NULL,
  unit_price NUMERIC(10,2) NOT NULL,
  discount DECIMAL(5,4),
  PRIMARY KEY (order_id, line_no)
);

CREATE TABLE shipment (
  order_id BIGINT NOT NULL,
  line_no SMALLINT NOT NULL,
  shipment_no INTEGER NOT NULL,
  shipped_on DATE,
  PRIMARY KEY (order_id, line_no, shipment_no),
  FOREIGN KEY (order_id, line_no) REFERENCES order_line (order_id, line_no)
);

CREATE TABLE invoice (
  invoice_id INTEGER NOT NULL PRIMARY KEY,
  order_id BIGINT NOT NULL UNIQUE REFERENCES orders (order_id),
  total NUMERIC(12,2) NOT NULL,
  paid BOOLEAN
);

CREATE TABLE tag (
  tag_id INTEGER NOT NULL PRIMARY KEY,
  label VARCHAR(30) NOT NULL UNIQUE
);

CREATE TABLE product_tag (
  product_id INTEGER NOT NULL REFERENCES product (product_id),
  tag_id INTEGER NOT NULL REFERENCES tag (tag_id),
  PRIMARY KEY (product_id, tag_id)
);

CREATE VIEW customer_orders AS
  SELECT c.customer_id, c.company, o.order_id, o.ordered_at FROM customer c JOIN orders o USING (customer_id);
