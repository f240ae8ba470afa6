CREATE TABLE Region (
  Id INTEGER NOT NULL,
  Name VARCHAR(40) NOT NULL,
  PRIMARY KEY (Id)
);

CREATE TABLE Store (
  Store_No INTEGER NOT NULL,
  Id INTEGER NOT NULL,
  PRIMARY KEY (Store_No, Id)
);

CREATE TABLE "Order" (
  Order_No INTEGER NOT NULL,
  Store_No INTEGER NOT NULL,
  Id INTEGER NOT NULL,
  "Unit Price ($)" DECIMAL(12,2),
  Order_No_2 INTEGER,
  Store_No_2 INTEGER,
  Id_2 INTEGER,
  PRIMARY KEY (Order_No, Store_No, Id)
);

CREATE UNIQUE INDEX XPKRegion ON Region (Id);

CREATE UNIQUE INDEX XPKStore ON Store (Store_No, Id);

CREATE UNIQUE INDEX XPKOrder ON "Order" (Order_No, Store_No, Id);

CREATE INDEX XIF1Store ON Store (Id);

CREATE INDEX XIF1Order ON "Order" (Store_No, Id);

CREATE INDEX XIF2Order ON "Order" (Order_No_2, Store_No_2, Id_2);

ALTER TABLE Store FOREIGN KEY FK1 (Id) REFERENCES Region (Id);

ALTER TABLE "Order" FOREIGN KEY FK2 (Store_No, Id) REFERENCES Store (Store_No, Id);

ALTER TABLE "Order" FOREIGN KEY FK3 (Order_No_2, Store_No_2, Id_2) REFERENCES "Order" (Order_No, Store_No, Id);

