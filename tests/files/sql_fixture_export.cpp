// Writes the SQL location script of a test map and, beside it, the rows the game's table must
// hold after loading it, as `mariadb --batch` prints
//   SELECT id, HEX(description), north_west, ..., south_east, image, fixed_number,
//          fixed_flag, passable, fixed_text FROM zandrel_locations ORDER BY id
// The rows come from the document directly, not from the script.
//
// Usage: files_sql_fixture_export mixed|full SCRIPT ROWS [MAP]
//   MAP  also the map file of the document, for the tests that load a map themselves
#include "files/map_file.h"
#include "files/sql_script.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>

namespace {

// A 12 x 10 map with every kind of value the script carries.
void fill_mixed(MapDocument& map) {
    const std::string descriptions[] = {
        "O'Brien's \\ path",
        "'",
        "\\",
        "\\'",
        "",
        std::string(32, '\''),
        std::string(32, '\\'),
        "Wilderness",
        "", // filled with the bytes 0xC0..0xDF below
        "", // and 0xE0..0xFF
        "\xCF\xF3\xF1\xF2\xFB\xED\xFF 'x' \\y",
        // Bytes the mariadb client would change or refuse if the script carried them raw.
        std::string("a\r\nb\rc\nd\0e\tf\x1a", 14),
        "\r\n",
        "\r",
        "\n",
        std::string("\0", 1),
        std::string("\0\0'\\\0", 5),
        "\t\x1a",
    };
    std::string low, high;
    for (int b = 0xC0; b <= 0xDF; ++b) {
        low += static_cast<char>(b);
        high += static_cast<char>(b + 0x20);
    }
    map.map_name.assign("Mixed");
    map.map_width = 12;
    map.map_height = 10;
    int n = 0;
    for (int row = 1; row <= map.map_height; ++row) {
        for (int col = 1; col <= map.map_width; ++col, ++n) {
            TMap& c = cell(map, col, row);
            c.loc_id = (row - 1) * map.map_width + col;
            c.land_tile = n % 7 == 3 ? -1 - n : n % 100;
            c.passable = static_cast<uint8_t>(n % 3);
            std::string text = descriptions[n % std::size(descriptions)];
            if (n % std::size(descriptions) == 8) {
                text = low;
            } else if (n % std::size(descriptions) == 9) {
                text = high;
            }
            desc(map, col, row).assign(text);
        }
    }
    // No location here, and 0 as these cells' neighbours: zero, negative, the lowest ID.
    cell(map, 5, 5).loc_id = 0;
    cell(map, 6, 5).loc_id = -7;
    cell(map, 1, 10).loc_id = INT32_MIN;
    cell(map, 12, 1).loc_id = 0;
    cell(map, 7, 7).land_tile = INT32_MIN;
    cell(map, 8, 7).loc_id = INT32_MAX;
    // Outside the used area: never exported.
    cell(map, 13, 1).loc_id = 5000;
    cell(map, 1, 11).loc_id = 5001;
}

// A full 100 x 100 map, every cell numbered and described with 32 characters.
void fill_full(MapDocument& map) {
    map.map_name.assign("Full");
    map.map_width = 100;
    map.map_height = 100;
    for (int row = 1; row <= 100; ++row) {
        for (int col = 1; col <= 100; ++col) {
            TMap& c = cell(map, col, row);
            c.loc_id = (row - 1) * 100 + col;
            c.land_tile = 1 + (col + row) % 90;
            c.passable = static_cast<uint8_t>((col * row) % 2);
            std::string text = "Cell " + std::to_string(col) + "," + std::to_string(row) + " '\\";
            text.resize(32, '.');
            desc(map, col, row).assign(text);
        }
    }
}

std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

int32_t neighbour(const MapDocument& map, int col, int row) {
    if (col < 1 || col > map.map_width || row < 1 || row > map.map_height) {
        return 0;
    }
    const int32_t id = cell(map, col, row).loc_id;
    return id >= 1 ? id : 0;
}

std::string rows_of(const MapDocument& map) {
    std::map<int32_t, std::string> rows;
    for (int col = 1; col <= map.map_width; ++col) {
        for (int row = 1; row <= map.map_height; ++row) {
            const TMap& c = cell(map, col, row);
            if (c.loc_id < 1) {
                continue;
            }
            std::string line = std::to_string(c.loc_id) + '\t' + hex(desc(map, col, row).view());
            for (int dr = -1; dr <= 1; ++dr) {
                for (int dc = -1; dc <= 1; ++dc) {
                    if (dr != 0 || dc != 0) {
                        line += '\t' + std::to_string(neighbour(map, col + dc, row + dr));
                    }
                }
            }
            line += "\timages/land/" + std::to_string(c.land_tile) + ".png\t0\tn\t";
            line += c.passable == 1 ? "y\t\n" : "n\t\n";
            rows.emplace(c.loc_id, line);
        }
    }
    std::string out;
    for (const auto& [id, line] : rows) {
        out += line;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if ((argc != 4 && argc != 5) ||
        (std::string(argv[1]) != "mixed" && std::string(argv[1]) != "full")) {
        std::cerr << "usage: " << argv[0] << " mixed|full SCRIPT ROWS [MAP]\n";
        return 2;
    }
    const auto map = std::make_unique<MapDocument>();
    if (std::string(argv[1]) == "mixed") {
        fill_mixed(*map);
    } else {
        fill_full(*map);
    }
    try {
        write_sql_script(*map, argv[2]);
        if (argc == 5) {
            save_map_file(*map, argv[4]);
        }
        std::ofstream rows(argv[3], std::ios::binary);
        rows << rows_of(*map);
        if (!rows.flush()) {
            throw std::runtime_error(std::string("cannot write ") + argv[3]);
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
