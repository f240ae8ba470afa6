CREATE TABLE Region (
  Id NUMBER(10) NOT NULL,
  Name VARCHAR2(40) NOT NULL,
  PRIMARY KEY (Id)
);

CREATE TABLE Store (
  Store_No NUMBER(10) NOT NULL,
  Id NUMBER(10) NOT NULL,
  PRIMARY KEY (Store_No, Id)
);

CREATE TABLE "Order" (
  Order_No NUMBER(10) NOT NULL,
  Store_No NUMBER(10) NOT NULL,
  Id NUMBER(10) NOT NULL,
  "Unit Price ($)" NUMBER(12,2),
  Order_No_2 NUMBER(10),
  Store_No_2 NUMBER(10),
  Id_2 NUMBER(10),
  PRIMARY KEY (Order_No, Store_No, Id)
);

CREATE UNIQUE INDEX XPKRegion ON Region (Id);

CREATE UNIQUE INDEX XPKStore ON Store (Store_No, Id);

CREATE UNIQUE INDEX XPKOrder ON "Order" (Order_No, Store_No, Id);

CREATE INDEX XIF1Store ON Store (Id);

CREATE INDEX XIF1Order ON "Order" (Store_No, Id);

CREATE INDEX XIF2Order ON "Order" (Order_No_2, Store_No_2, Id_2);

ALTER TABLE Store ADD FOREIGN KEY (Id) REFERENCES Region (Id);

ALTER TABLE "Order" ADD FOREIGN KEY (Store_No, Id) REFERENCES Store (Store_No, Id);

ALTER TABLE "Order" ADD FOREIGN KEY (Order_No_2, Store_No_2, Id_2) REFERENCES "Order" (Order_No, Store_No, Id);

