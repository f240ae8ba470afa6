-- A small shop, as a designer would have it in MariaDB: composite keys, a role-named foreign
-- key (support_rep_id), a self-reference (reports_to), nullable and non-null columns,
-- decimal with precision and scale, the common types, an enum and a view.
CREATE TABLE region (
  region_id int NOT NULL PRIMARY KEY,
  name varchar(40) NOT NULL
) ENGINE=InnoDB;

CREATE TABLE employee (
  employee_id int NOT NULL PRIMARY KEY,
  last_name varchar(40) NOT NULL,
  first_name varchar(40),
  reports_to int,
  hired_on date,
  starts_at time,
  email text,
  FOREIGN KEY (reports_to) REFERENCES employee (employee_id)
) ENGINE=InnoDB;

CREATE TABLE customer (
  customer_id bigint NOT NULL PRIMARY KEY,
  company varchar(80) NOT NULL,
  support_rep_id int,
  region_id int NOT NULL,
  active boolean NOT NULL,
  created_at datetime,
  credit decimal(10,2),
  FOREIGN KEY (support_rep_id) REFERENCES employee (employee_id),
  FOREIGN KEY (region_id) REFERENCES region (region_id)
) ENGINE=InnoDB;

CREATE TABLE product (
  product_id int NOT NULL PRIMARY KEY,
  code uuid NOT NULL,
  name varchar(60) NOT NULL,
  price decimal(10,2) NOT NULL,
  weight float,
  density double,
  specs json,
  picture blob,
  description text,
  flags set('new', 'sale', 'it''s back')
) ENGINE=InnoDB;

CREATE TABLE warehouse (
  warehouse_id smallint NOT NULL PRIMARY KEY,
  region_id int,
  name varchar(40) NOT NULL,
  FOREIGN KEY (region_id) REFERENCES region (region_id)
) ENGINE=InnoDB;

CREATE TABLE stock (
  warehouse_id smallint NOT NULL,
  product_id int NOT NULL,
  quantity int NOT NULL,
  counted_at timestamp NULL,
  PRIMARY KEY (warehouse_id, product_id),
  FOREIGN KEY (warehouse_id) REFERENCES warehouse (warehouse_id),
  FOREIGN KEY (product_id) REFERENCES product (product_id)
) ENGINE=InnoDB;

CREATE TABLE orders (
  order_id bigint NOT NULL PRIMARY KEY,
  customer_id bigint NOT NULL,
  status enum('new', 'paid', 'shipped') NOT NULL,
  ordered_at datetime NOT NULL,
  note text,
  FOREIGN KEY (customer_id) REFERENCES customer (customer_id)
) ENGINE=InnoDB;

CREATE TABLE order_line (
  order_id bigint NOT NULL,
  line_no smallint NOT NULL,
  product_id int NOT NULL,
  quantity smallint NOT NULL,
  unit_price decimal(10,2) NOT NULL,
  discount decimal(5,4),
  PRIMARY KEY (order_id, line_no),
  FOREIGN KEY (order_id) REFERENCES orders (order_id),
  FOREIGN KEY (product_id) REFERENCES product (product_id)
) ENGINE=InnoDB;

CREATE TABLE shipment (
  order_id bigint NOT NULL,
  line_no smallint NOT NULL,
  shipment_no int NOT NULL,
  shipped_on date,
  PRIMARY KEY (order_id, line_no, shipment_no),
  FOREIGN KEY (order_id, line_no) REFERENCES order_line (order_id, line_no)
) ENGINE=InnoDB;

CREATE TABLE invoice (
  invoice_id int NOT NULL PRIMARY KEY,
  order_id bigint NOT NULL UNIQUE,
  total decimal(12,2) NOT NULL,
  paid boolean,
  FOREIGN KEY (order_id) REFERENCES orders (order_id)
) ENGINE=InnoDB;

CREATE TABLE tag (
  tag_id int NOT NULL PRIMARY KEY,
  label varchar(30) NOT NULL UNIQUE
) ENGINE=InnoDB;

CREATE TABLE product_tag (
  product_id int NOT NULL,
  tag_id int NOT NULL,
  PRIMARY KEY (product_id, tag_id),
  FOREIGN KEY (product_id) REFERENCES product (product_id),
  FOREIGN KEY (tag_id) REFERENCES tag (tag_id)
) ENGINE=InnoDB;

CREATE VIEW customer_orders AS
  SELECT c.customer_id, c.company, o.order_id, o.ordered_at FROM customer c JOIN orders o USING (customer_id);
