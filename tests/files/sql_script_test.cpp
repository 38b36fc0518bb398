/*
 * Checks the SQL export of a map: the script text, the file name derived from the map name, and
 * the files written to disk. Tests build a small map with numbered_map or blank_map, run
 * sql_script, then either cut the result apart with lines_of, values_of and id_of or compare it
 * whole with a hand-written line. The cutting helpers rely on the exact head, on CR LF line ends
 * and on descriptions without commas. Tests that write files work in a temporary directory, which
 * ExportSqlScript also makes the current one because the export takes no path.
 */
#include "files/sql_script.h"

#include "files_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace files_test;

namespace {

// values_of strips exactly this many characters from a line, and the column kinds test ties the
// table name in it to kLocationTable.
const std::string kHead = "INSERT INTO `zandrel_locations` VALUES (";

// A w x h map without water, numbered row by row from 1: cell (c, r) has ID (r - 1) * w + c.
std::unique_ptr<MapDocument> numbered_map(int w, int h) {
    auto map = std::make_unique<MapDocument>();
    map->map_name.assign("Numbered");
    map->map_width = w;
    map->map_height = h;
    for (int row = 1; row <= h; ++row) {
        for (int col = 1; col <= w; ++col) {
            // Cells are addressed column first. With w = 10, cell (2, 2) gets (2 - 1) * 10 + 2 =
            // 12, so expected neighbour IDs can be worked out by arithmetic alone.
            cell(*map, col, row) = make_cell((row - 1) * w + col, 1, 1);
            desc(*map, col, row).assign("Wilderness");
        }
    }
    return map;
}

// Splits at CR LF and drops the line ends. A lone LF does not split, since descriptions may hold
// one; an empty script gives an empty list.
std::vector<std::string> lines_of(const std::string& script) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < script.size()) {
        const auto end = script.find("\r\n", from);
        EXPECT_NE(end, std::string::npos) << "the last line has no CR LF";
        // The EXPECT above only records the failure. Without this break, npos + 2 would wrap round
        // to 1 and the loop would never end.
        if (end == std::string::npos) {
            break;
        }
        lines.push_back(script.substr(from, end - from));
        from = end + 2;
    }
    return lines;
}

// The 15 values of a line whose descriptions hold no ", ".
std::vector<std::string> values_of(const std::string& line) {
    // rfind with position 0 can match only at the start, so this is a prefix test. A line shorter
    // than the head makes the substr below throw, which also fails the test.
    EXPECT_EQ(line.rfind(kHead, 0), 0u) << line;
    // The 2 taken off the end is the closing ");".
    const std::string body = line.substr(kHead.size(), line.size() - kHead.size() - 2);
    std::vector<std::string> values;
    std::size_t from = 0;
    // Any comma splits, even one inside quotes, so descriptions passed through here must have
    // none. Text values keep their quotes.
    for (std::size_t comma; (comma = body.find(',', from)) != std::string::npos;) {
        values.push_back(body.substr(from, comma - from));
        from = comma + 1;
        // The space after a comma is optional because the line ends in 'y','' with none between
        // the last two values.
        if (from < body.size() && body[from] == ' ') {
            ++from;
        }
    }
    values.push_back(body.substr(from));
    return values;
}

int id_of(const std::string& line) {
    return std::stoi(values_of(line).at(0));
}

// The passes give 72 + 8 + 10 + 10 = 100 IDs, so comparing the whole list proves both the order
// and that no cell is missing or written twice. Corners belong to the column passes, not to the
// row passes.
TEST(SqlScript, TenByTenLinesComeInTheFourPasses) {
    const auto map = numbered_map(10, 10);
    const auto lines = lines_of(sql_script(*map));
    std::vector<int> expected;
    for (int tens = 0; tens <= 8; ++tens) { // rows 1 to 9, inner columns
        for (int unit = 2; unit <= 9; ++unit) {
            expected.push_back(tens * 10 + unit);
        }
    }
    for (int id = 92; id <= 99; ++id) { // row 10, inner columns
        expected.push_back(id);
    }
    for (int id = 1; id <= 91; id += 10) { // column 1
        expected.push_back(id);
    }
    for (int id = 10; id <= 100; id += 10) { // column 10
        expected.push_back(id);
    }
    std::vector<int> ids;
    for (const auto& line : lines) {
        ids.push_back(id_of(line));
    }
    EXPECT_EQ(ids, expected);

    const std::string cell_2_2 = kHead + "12, 'Wilderness', 1, 2, 3, 11, 13, 21, 22, 23, "
                                         "'images/land/1.png', 0, 'n', 'y','');";
    const std::string cell_1_1 = kHead + "1, 'Wilderness', 0, 0, 0, 0, 2, 0, 11, 12, "
                                         "'images/land/1.png', 0, 'n', 'y','');";
    // Row 1 gives the eight IDs 2 to 9 at indexes 0 to 7, so index 8 is the first inner cell of
    // row 2, ID 12.
    EXPECT_EQ(lines.at(8), cell_2_2);
    // Nine rows of eight and then the eight of row 10 come first, so index 80 opens the column 1
    // pass with ID 1.
    EXPECT_EQ(lines.at(9 * 8 + 8), cell_1_1);
}

// On a 12 x 10 map, so that width and height cannot stand in for each other.
TEST(SqlScript, NeighboursBeyondTheEdgesAreZero) {
    constexpr int w = 12, h = 10;
    const auto map = numbered_map(w, h);
    const auto lines = lines_of(sql_script(*map));
    ASSERT_EQ(lines.size(), std::size_t{w * h});
    // Column and row steps in the order the line lists neighbours: the row above from left to
    // right, left, right, then the row below. Entry 0 belongs to position 3, as positions count
    // from 1 and the ID and description take the first two.
    constexpr int offsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                   {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    struct Case {
        const char* name;
        int col, row;
        std::vector<int> zero_positions;
    } cases[] = {
        {"top left", 1, 1, {3, 4, 5, 6, 8}},
        {"top right", w, 1, {3, 4, 5, 7, 10}},
        {"bottom left", 1, h, {3, 6, 8, 9, 10}},
        {"bottom right", w, h, {5, 7, 8, 9, 10}},
        {"top edge", 5, 1, {3, 4, 5}},
        {"bottom edge", 5, h, {8, 9, 10}},
        {"left edge", 1, 5, {3, 6, 8}},
        {"right edge", w, 5, {5, 7, 10}},
        {"inside", 5, 5, {}},
    };
    // The edge cases catch a neighbour taken from the wrong row: right of cell (12, 1), plain
    // arithmetic gives 13, which is the ID of cell (1, 2), where the line must hold 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = (c.row - 1) * w + c.col;
        // Lines are looked up by ID because they come in pass order, not row by row.
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [id](const std::string& l) { return id_of(l) == id; });
        ASSERT_NE(line, lines.end());
        const auto values = values_of(*line);
        ASSERT_EQ(values.size(), 15u) << *line;
        for (int pos = 3; pos <= 10; ++pos) {
            const auto [dc, dr] = offsets[pos - 3];
            const bool zero = std::count(c.zero_positions.begin(), c.zero_positions.end(), pos);
            // For the inside case, cell (5, 5) has ID 53 and position 3 expects (5 - 1 - 1) * 12 +
            // 5 - 1 = 40, the ID of cell (4, 4).
            const int expected = zero ? 0 : (c.row + dr - 1) * w + c.col + dc;
            EXPECT_EQ(values[pos - 1], std::to_string(expected)) << "position " << pos;
        }
    }
}

TEST(SqlScript, CellsWithoutPositiveIdGiveNoLineAndCountAsZeroNeighbours) {
    const auto map = numbered_map(10, 10);
    // These three cells had IDs 45, 46 and 91, which leaves 97 of the 100 lines.
    cell(*map, 5, 5).loc_id = 0;
    cell(*map, 6, 5).loc_id = -3;
    cell(*map, 1, 10).loc_id = INT32_MIN;
    const auto lines = lines_of(sql_script(*map));
    EXPECT_EQ(lines.size(), 97u);
    for (const auto& line : lines) {
        EXPECT_GE(id_of(line), 1) << line;
    }
    // Cell (5, 4) touches the first two cleared cells below and to the lower right, and cell (2,
    // 9) touches the third at the lower left. Only those entries turn to 0; the others keep their
    // place.
    EXPECT_EQ(neighbour_ids(*map, 5, 4), (std::array<int32_t, 8>{24, 25, 26, 34, 36, 44, 0, 0}));
    EXPECT_EQ(neighbour_ids(*map, 2, 9), (std::array<int32_t, 8>{71, 72, 73, 81, 83, 0, 92, 93}));
}

// Needed for the two-character escape \0, as the std::string fill constructor repeats only a
// single character.
std::string repeated(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// Each case is a 10 x 10 map with one location, cell (4, 6) with ID 7.
TEST(SqlScript, LineValuesAreWrittenExactly) {
    // With a single location all eight neighbours are 0, so each case varies just the description,
    // tile and passable byte. Only a passable byte of exactly 1 gives 'y'; 0, 2 and 255 give 'n'.
    // Descriptions with a NUL are built with an explicit length, since a plain literal would end
    // at it.
    struct Case {
        const char* name;
        std::string description;
        int32_t tile;
        uint8_t passable;
        std::string expected; // after the head
    } cases[] = {
        {"plain", "Wilderness", 45, 1,
         "7, 'Wilderness', 0, 0, 0, 0, 0, 0, 0, 0, 'images/land/45.png', 0, 'n', 'y','');"},
        {"quotes and backslashes doubled", "It's a \\ path''", 1, 1,
         "7, 'It''s a \\\\ path''''', 0, 0, 0, 0, 0, 0, 0, 0, 'images/land/1.png', 0, 'n', "
         "'y','');"},
        {"32 quotes give 64", std::string(32, '\''), 1, 1,
         "7, '" + std::string(64, '\'') +
             "', 0, 0, 0, 0, 0, 0, 0, 0, 'images/land/1.png', 0, 'n', 'y','');"},
        {"empty description", "", 1, 1,
         "7, '', 0, 0, 0, 0, 0, 0, 0, 0, 'images/land/1.png', 0, 'n', 'y','');"},
        {"Windows-1251 bytes copied", "\xCF\xF3\xF1\xF2\xFB\xED\xFF \xC0\xFF", 1, 1,
         "7, '\xCF\xF3\xF1\xF2\xFB\xED\xFF \xC0\xFF', 0, 0, 0, 0, 0, 0, 0, 0, "
         "'images/land/1.png', 0, 'n', 'y','');"},
        {"CR and NUL escaped, LF, tab and 0x1A copied", std::string("a\r\nb\0c\n\td\x1a\r", 11), 1,
         1,
         "7, 'a\\r\nb\\0c\n\td\x1a\\r', 0, 0, 0, 0, 0, 0, 0, 0, 'images/land/1.png', 0, 'n', "
         "'y','');"},
        {"32 NUL bytes give 64 characters", std::string(32, '\0'), 1, 1,
         "7, '" + repeated("\\0", 32) +
             "', 0, 0, 0, 0, 0, 0, 0, 0, 'images/land/1.png', 0, 'n', 'y','');"},
        {"impassable", "x", 1, 0,
         "7, 'x', 0, 0, 0, 0, 0, 0, 0, 0, 'images/land/1.png', 0, 'n', 'n','');"},
        {"passable byte 2", "x", 1, 2,
         "7, 'x', 0, 0, 0, 0, 0, 0, 0, 0, 'images/land/1.png', 0, 'n', 'n','');"},
        {"passable byte 255", "x", 1, 255,
         "7, 'x', 0, 0, 0, 0, 0, 0, 0, 0, 'images/land/1.png', 0, 'n', 'n','');"},
        {"tile 0", "x", 0, 1,
         "7, 'x', 0, 0, 0, 0, 0, 0, 0, 0, 'images/land/0.png', 0, 'n', 'y','');"},
        {"negative tile", "x", -1, 1,
         "7, 'x', 0, 0, 0, 0, 0, 0, 0, 0, 'images/land/-1.png', 0, 'n', 'y','');"},
        {"lowest tile", "x", INT32_MIN, 1,
         "7, 'x', 0, 0, 0, 0, 0, 0, 0, 0, 'images/land/-2147483648.png', 0, 'n', 'y','');"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = blank_map(10, 10);
        cell(*map, 4, 6) = make_cell(7, c.tile, c.passable);
        desc(*map, 4, 6).assign(c.description);
        // Compares the entire script, so an extra line or a missing final CR LF fails as well.
        EXPECT_TRUE(same_lines(sql_script(*map), kHead + c.expected + "\r\n"));
    }
}

// The column list says which values the line quotes: a push binds the same columns as numbers
// and texts, so it must agree with what the script writes.
TEST(SqlScript, ColumnKindsAreTheValuesTheLineQuotes) {
    auto map = blank_map(10, 10);
    cell(*map, 4, 6) = make_cell(7, 45, 1);
    desc(*map, 4, 6).assign("x");
    const std::vector<std::string> values = values_of(lines_of(sql_script(*map)).at(0));
    ASSERT_EQ(values.size(), kLocationColumns.size());
    for (std::size_t k = 0; k < values.size(); ++k) {
        SCOPED_TRACE("column " + std::to_string(k));
        // The size test keeps a lone quote, which is both first and last character, from passing
        // as a quoted value.
        const bool quoted =
            values[k].size() >= 2 && values[k].front() == '\'' && values[k].back() == '\'';
        EXPECT_EQ(quoted, kLocationColumns[k] == ColumnKind::text) << values[k];
    }
    EXPECT_EQ(kHead, "INSERT INTO `" + std::string(kLocationTable) + "` VALUES (");
}

// The line of a 10 x 10 map whose one location, cell (4, 6) with ID 7, has this description and
// land tile.
std::string single_line(std::string_view description, int32_t tile) {
    auto map = blank_map(10, 10);
    cell(*map, 4, 6) = make_cell(7, tile, 1);
    desc(*map, 4, 6).assign(description);
    return sql_script(*map);
}

// Takes the description already escaped, so each caller spells out the escaping it expects instead
// of repeating the code under test.
std::string expected_line(std::string_view quoted_description, std::string_view tile) {
    return kHead + "7, '" + std::string(quoted_description) +
           "', 0, 0, 0, 0, 0, 0, 0, 0, 'images/land/" + std::string(tile) +
           ".png', 0, 'n', 'y','');\r\n";
}

// A byte that needs an escape is found wherever it stands in the stored text, alone among
// plain bytes: at either end of each 8-byte stretch, in a full 32-byte text and as the last byte
// of a shorter one; the zeros after a shorter text are no NULs.
TEST(SqlScript, EscapedByteIsFoundAtEveryPositionOfTheText) {
    const struct {
        char byte;
        const char* written;
    } escapes[] = {{'\'', "''"}, {'\\', "\\\\"}, {'\r', "\\r"}, {'\0', "\\0"}};
    for (const auto& e : escapes) {
        for (int at : {0, 7, 8, 15, 16, 23, 24, 30, 31}) {
            // The byte is printed as a number because CR and NUL would not be readable in the
            // trace.
            SCOPED_TRACE(testing::Message() << "byte " << int(e.byte) << " at " << at);
            std::string full(32, 'a');
            full[at] = e.byte;
            // With at = 7 this is seven plain bytes, the escape, then the 24 plain bytes left of
            // the 32.
            std::string quoted = full.substr(0, at) + e.written + full.substr(at + 1);
            EXPECT_TRUE(same_lines(single_line(full, 1), expected_line(quoted, "1")));
            // Cut right after the special byte, so it is the last one stored. For a NUL this tells
            // a real final byte from the zeros that follow; at 31 the text is the full one again.
            const std::string shorter = full.substr(0, at + 1);
            quoted = shorter.substr(0, at) + e.written;
            EXPECT_TRUE(same_lines(single_line(shorter, 1), expected_line(quoted, "1")));
        }
    }
    // One byte short of full and with nothing to escape: the single unused byte must not appear as
    // \0.
    EXPECT_TRUE(
        same_lines(single_line(std::string(31, 'a'), 1), expected_line(std::string(31, 'a'), "1")));
}

// Numbers of every width, at both ends of each, are written as std::to_string writes them.
TEST(SqlScript, NumbersOfEveryWidthAreWrittenInFull) {
    std::vector<int32_t> values = {INT32_MIN, INT32_MIN + 1, INT32_MAX, 0};
    // Each power gives both ends of its width, such as 10 and 99, with either sign. The loop stops
    // at 100000000, where 10 * power still fits in an int32_t; one step more would overflow, so
    // the ten-digit values are added by hand.
    for (int32_t power = 1; power <= 100000000; power *= 10) {
        for (int32_t v : {power, 10 * power - 1}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    values.push_back(1000000000);
    values.push_back(-1000000000);
    for (int32_t v : values) {
        SCOPED_TRACE(v);
        // The land tile carries the number because it is written for any int32_t, while an ID
        // below 1 would give no line.
        EXPECT_TRUE(same_lines(single_line("x", v), expected_line("x", std::to_string(v))));
    }
}

TEST(SqlScript, HighestIdsAndFullMap) {
    const auto map = numbered_map(100, 100);
    cell(*map, 50, 50).loc_id = INT32_MAX;
    const std::string script = sql_script(*map);
    const auto lines = lines_of(script);
    EXPECT_EQ(lines.size(), 10000u);
    // Every description is "Wilderness", without an LF, so the LF count must equal the line count.
    EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 10000);
    EXPECT_NE(script.find(kHead + "2147483647, "), std::string::npos);
    // In the cell's own line the ID follows "(", so this text can match only where a neighbouring
    // line lists it.
    EXPECT_NE(script.find(", 2147483647, "), std::string::npos);
}

TEST(SqlScript, NoLocationGivesAnEmptyFileReplacingTheOldOne) {
    TempDir dir;
    auto map = blank_map(10, 10);
    cell(*map, 3, 3) = make_cell(0, 1, 1);
    cell(*map, 4, 3) = make_cell(-1, 1, 1);
    // The ID is positive, so only the 10 x 10 size keeps this cell out of the script.
    cell(*map, 11, 1) = make_cell(5, 1, 1); // outside the used area
    EXPECT_EQ(sql_script(*map), "");
    write_file(dir / "old.txt", "an older script\r\n");
    write_sql_script(*map, dir / "old.txt");
    // The file must still exist and be empty: older content may not survive just because there is
    // nothing to write.
    EXPECT_EQ(read_file(dir / "old.txt"), "");
}

TEST(SqlScript, WriteFailureNamesThePathAndReason) {
    TempDir dir;
    // The directory "missing" is never made, so opening the file fails, and the export must not
    // create the directory itself.
    const std::string path = dir / "missing/Numbered.txt";
    EXPECT_EQ(error_text([&] { write_sql_script(*numbered_map(10, 10), path); }),
              "Cannot create file \"" + path + "\". No such file or directory");
}

// Names are stored as Windows-1251 bytes and converted to UTF-8, one byte becoming two for
// Cyrillic letters. An empty name and ".." are accepted, because adding ".txt" leaves no directory
// part.
TEST(SqlFileName, IsTheNameInUtf8WithTxt) {
    struct Case {
        std::string name;
        std::string file;
    } cases[] = {
        {"Untitled", "Untitled.txt"},
        {"", ".txt"},
        {"\xCA\xE0\xF0\xF2\xE0", "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.txt"}, // Карта
        {"..", "...txt"},
        {std::string(32, 'n'), std::string(32, 'n') + ".txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        MapDocument map;
        map.map_name.assign(c.name);
        EXPECT_EQ(sql_file_name(map), c.file);
    }
}

// The message shows the name as the file would be called, already in UTF-8, with a NUL written as
// the two characters \0 so the text does not end there.
TEST(SqlFileName, NameWithDirectoryPartIsRefused) {
    const std::string rule = ". The map name may not contain '/', '\\', ':' or a NUL byte";
    struct Case {
        std::string name;
        std::string message;
    } cases[] = {
        {"a/b", "Cannot create file \"a/b.txt\"" + rule},
        {"..\\up", "Cannot create file \"..\\up.txt\"" + rule},
        {"C:map", "Cannot create file \"C:map.txt\"" + rule},
        {std::string("nul\0byte", 8), "Cannot create file \"nul\\0byte.txt\"" + rule},
        {"\xCA/", "Cannot create file \"\xD0\x9A/.txt\"" + rule},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        MapDocument map;
        map.map_name.assign(c.name);
        EXPECT_EQ(error_text([&] { sql_file_name(map); }), c.message);
    }
}

// The export writes into the current directory; each test gets its own.
class ExportSqlScript : public test_support::TempDirTest {
protected:
    ExportSqlScript() : TempDirTest(WorkingDir::entered) {}
};

TEST_F(ExportSqlScript, WritesTheNamedFileInTheCurrentDirectoryAndReplacesIt) {
    auto map = numbered_map(10, 10);
    map->map_name.assign("\xCA\xE0\xF0\xF2\xE0");
    export_sql_script(*map);
    const std::string file = "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.txt";
    EXPECT_EQ(list_dir("."), std::vector<std::string>{file});
    EXPECT_TRUE(same_lines(read_file(file), sql_script(*map)));
    // Clearing an ID makes the second script shorter, so leftovers of the first export at the end
    // of the file would show.
    cell(*map, 5, 5).loc_id = 0;
    export_sql_script(*map);
    EXPECT_TRUE(same_lines(read_file(file), sql_script(*map)));
    EXPECT_EQ(list_dir("."), std::vector<std::string>{file});
}

TEST_F(ExportSqlScript, RefusedNameWritesNothingAnywhere) {
    // The directory exists, so "a/b.txt" could really be created. The throw therefore comes from
    // the name being refused and not from a missing directory.
    ASSERT_EQ(::mkdir("a", 0755), 0);
    auto map = numbered_map(10, 10);
    map->map_name.assign("a/b");
    EXPECT_THROW(export_sql_script(*map), std::runtime_error);
    EXPECT_EQ(list_dir("."), std::vector<std::string>{"a"});
    EXPECT_TRUE(list_dir("a").empty());
}

} // namespace
