-- The game's table of locations, one row per location as the editor's SQL location script
-- writes it. The script's INSERTs name no columns, so the order of the columns is fixed:
-- ID, description, the eight neighbours' IDs (0 = none), image path, a number the editor
-- always writes as 0, a letter it always writes as 'n', passability ('y' or 'n'), and a text
-- it always writes empty. Descriptions are Windows-1251 bytes: load the script with
--   mariadb --default-character-set=cp1251 DATABASE < NAME.txt
CREATE TABLE `zandrel_locations` (
    `id` INT NOT NULL PRIMARY KEY,
    `description` VARCHAR(32) NOT NULL,
    `north_west` INT NOT NULL,
    `north` INT NOT NULL,
    `north_east` INT NOT NULL,
    `west` INT NOT NULL,
    `east` INT NOT NULL,
    `south_west` INT NOT NULL,
    `south` INT NOT NULL,
    `south_east` INT NOT NULL,
    `image` VARCHAR(64) NOT NULL,
    `fixed_number` INT NOT NULL,
    `fixed_flag` CHAR(1) NOT NULL,
    `passable` CHAR(1) NOT NULL,
    `fixed_text` VARCHAR(255) NOT NULL
) DEFAULT CHARSET=cp1251;
