CREATE TABLE `Region` (
  `Id` INT NOT NULL,
  `Name` VARCHAR(40) NOT NULL,
  PRIMARY KEY (`Id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `Store` (
  `Store_No` INT NOT NULL,
  `Id` INT NOT NULL,
  PRIMARY KEY (`Store_No`, `Id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `Order` (
  `Order_No` INT NOT NULL,
  `Store_No` INT NOT NULL,
  `Id` INT NOT NULL,
  `Unit Price ($)` DECIMAL(12,2),
  `Order_No_2` INT,
  `Store_No_2` INT,
  `Id_2` INT,
  PRIMARY KEY (`Order_No`, `Store_No`, `Id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE UNIQUE INDEX `XPKRegion` ON `Region` (`Id`);

CREATE UNIQUE INDEX `XPKStore` ON `Store` (`Store_No`, `Id`);

CREATE UNIQUE INDEX `XPKOrder` ON `Order` (`Order_No`, `Store_No`, `Id`);

CREATE INDEX `XIF1Store` ON `Store` (`Id`);

CREATE INDEX `XIF1Order` ON `Order` (`Store_No`, `Id`);

CREATE INDEX `XIF2Order` ON `Order` (`Order_No_2`, `Store_No_2`, `Id_2`);

ALTER TABLE `Store` ADD CONSTRAINT `FK1Store` FOREIGN KEY (`Id`) REFERENCES `Region` (`Id`);

ALTER TABLE `Order` ADD CONSTRAINT `FK1Order` FOREIGN KEY (`Store_No`, `Id`) REFERENCES `Store` (`Store_No`, `Id`);

ALTER TABLE `Order` ADD CONSTRAINT `FK2Order` FOREIGN KEY (`Order_No_2`, `Store_No_2`, `Id_2`) REFERENCES `Order` (`Order_No`, `Store_No`, `Id`);

