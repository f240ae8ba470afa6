EXEC sp_addtype 'Amount', 'DECIMAL(12,2)'
go

CREATE TABLE Region (
  Id INT NOT NULL,
  Name VARCHAR(40) NOT NULL,
  PRIMARY KEY (Id)
)
go

CREATE TABLE Store (
  Store_No INT NOT NULL,
  Id INT NOT NULL,
  PRIMARY KEY (Store_No, Id)
)
go

CREATE TABLE [Order] (
  Order_No INT NOT NULL,
  Store_No INT NOT NULL,
  Id INT NOT NULL,
  [Unit Price ($)] Amount NULL,
  Order_No_2 INT NULL,
  Store_No_2 INT NULL,
  Id_2 INT NULL,
  PRIMARY KEY (Order_No, Store_No, Id)
)
go

CREATE UNIQUE INDEX XPKRegion ON Region (Id)
go

CREATE UNIQUE INDEX XPKStore ON Store (Store_No, Id)
go

CREATE UNIQUE INDEX XPKOrder ON [Order] (Order_No, Store_No, Id)
go

CREATE INDEX XIF1Store ON Store (Id)
go

CREATE INDEX XIF1Order ON [Order] (Store_No, Id)
go

CREATE INDEX XIF2Order ON [Order] (Order_No_2, Store_No_2, Id_2)
go

ALTER TABLE Store ADD FOREIGN KEY (Id) REFERENCES Region (Id)
go

ALTER TABLE [Order] ADD FOREIGN KEY (Store_No, Id) REFERENCES Store (Store_No, Id)
go

ALTER TABLE [Order] ADD FOREIGN KEY (Order_No_2, Store_No_2, Id_2) REFERENCES [Order] (Order_No, Store_No, Id)
go

