// The SQL location script of random documents. The script is read back by a small SQL parser
// that honours quoted texts (a description may hold any byte, CR, LF and NUL included) and must
// hold, in the order of the four passes, one INSERT for each cell of the used area with an ID
// of at least 1, each with its 15 values, a description that unescapes to the stored bytes
// and the eight neighbour IDs of an independent computation.
//
// The document: the size from the first two bytes (half of them small, for speed), every cell from
// a generator seeded by the input, then edits read from the rest of the input that aim at single
// cells, so the fuzzer can set any field of any cell to any value.

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "scratch_dir.h"

#include "files/sql_script.h"
#include "model/cell_place.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

// Bytes a description is likely to trip over.
constexpr std::string_view kAwkward{"'\\\r\n\0\"`;,() \x98\xff", 15};

void random_text(Rng& rng, ShortText& text) {
    std::string bytes(rng.next() % 33, ' ');
    for (char& c : bytes) {
        c = rng.next() % 3 == 0 ? kAwkward[rng.next() % kAwkward.size()]
                                : static_cast<char>(rng.next() % 256);
    }
    text.assign(bytes);
}

MapDocument& make_document(const uint8_t* data, std::size_t size) {
    static MapDocument map;
    map = MapDocument{};
    Input in(data, size);
    // Half the sizes small, which keeps runs quick; the other half anywhere in 10..100.
    const auto size_of = [](uint8_t b) { return b < 128 ? 10 + b % 6 : 10 + b % 91; };
    map.map_width = size_of(in.byte());
    map.map_height = size_of(in.byte());
    uint64_t seed = 0x9E3779B97F4A7C15u;
    for (std::size_t i = 0; i < size; ++i) {
        seed = (seed ^ data[i]) * 0x100000001B3u;
    }
    Rng rng{seed | 1};

    // Mostly a numbered map with water, as the editor makes them; some IDs of every kind.
    int32_t next_id = static_cast<int32_t>(in.byte() % 4) - 1;
    for (int row = 1; row <= kGridSize; ++row) {
        for (int col = 1; col <= kGridSize; ++col) {
            TMap& c = cell(map, col, row);
            const uint32_t r = rng.next();
            c.land_tile = r % 5 == 0 ? 49 : static_cast<int32_t>(rng.next() % 120) - 5;
            c.passable = static_cast<uint8_t>(r % 7 == 0 ? rng.next() % 256 : rng.next() % 2);
            if (r % 97 == 0) {
                c.loc_id = static_cast<int32_t>(rng.next());
            } else if (c.land_tile != 49) {
                c.loc_id = next_id++;
            }
            if (rng.next() % 4 == 0) {
                random_text(rng, desc(map, col, row));
            }
        }
    }

    // Edits aimed at single cells of the used area.
    while (!in.empty()) {
        const uint8_t op = in.byte();
        const int col = 1 + in.byte() % map.map_width;
        const int row = 1 + in.byte() % map.map_height;
        TMap& c = cell(map, col, row);
        switch (op % 4) {
        case 0:
            c.loc_id = in.i32();
            break;
        case 1:
            c.land_tile = in.i32();
            break;
        case 2:
            c.passable = in.byte();
            break;
        default: {
            std::string text(in.byte() % 33, '\0');
            for (char& ch : text) {
                ch = static_cast<char>(in.byte());
            }
            desc(map, col, row).assign(text);
        }
        }
    }
    return map;
}

// A value as the parser read it: a number as its characters, a text unescaped.
struct Value {
    bool quoted = false;
    std::string text;
};

class Parser {
public:
    explicit Parser(std::string_view script) : m_s(script) {}
    bool done() const { return m_pos == m_s.size(); }
    std::size_t position() const { return m_pos; }

    // Reads one statement's 15 values into `values`.
    void statement(std::array<Value, 15>& values) {
        expect("INSERT INTO `zandrel_locations` VALUES (");
        for (int k = 1; k <= 15; ++k) {
            Value& v = values[k - 1];
            v.quoted = peek() == '\'';
            if (v.quoted) {
                quoted(v.text);
            } else {
                number(v.text);
            }
            expect(k < 14 ? ", " : k == 14 ? "," : ");\r\n");
        }
    }

private:
    char peek() const { return m_pos < m_s.size() ? m_s[m_pos] : '\0'; }

    void expect(std::string_view text) {
        FUZZ_CHECK(m_s.substr(m_pos, text.size()) == text, "at byte %zu: expected \"%.*s\"", m_pos,
                   static_cast<int>(text.size()), text.data());
        m_pos += text.size();
    }

    // A quote is written twice inside a text; a backslash starts an escape, and the only
    // escapes the script may hold are a doubled backslash, \r for CR and \0 for NUL. A CR or
    // a NUL as it is would not survive the mariadb client, so neither may appear raw.
    void quoted(std::string& text) {
        expect("'");
        text.clear();
        for (;;) {
            FUZZ_CHECK(m_pos < m_s.size(), "a text runs to the end of the script");
            char c = m_s[m_pos++];
            FUZZ_CHECK(c != '\r' && c != '\0', "at byte %zu: a raw 0x%02x inside a text", m_pos - 1,
                       static_cast<unsigned char>(c));
            if (c == '\'') {
                if (peek() != '\'') {
                    return;
                }
                ++m_pos;
            } else if (c == '\\') {
                const char escaped = peek();
                FUZZ_CHECK(escaped == '\\' || escaped == 'r' || escaped == '0',
                           "at byte %zu: a backslash escapes 0x%02x", m_pos,
                           static_cast<unsigned char>(escaped));
                c = escaped == 'r' ? '\r' : escaped == '0' ? '\0' : '\\';
                ++m_pos;
            }
            text += c;
        }
    }

    void number(std::string& text) {
        const std::size_t start = m_pos;
        if (peek() == '-') {
            ++m_pos;
        }
        while (peek() >= '0' && peek() <= '9') {
            ++m_pos;
        }
        FUZZ_CHECK(m_pos > start, "at byte %zu: expected a value", start);
        text.assign(m_s.substr(start, m_pos - start));
    }

    std::string_view m_s;
    std::size_t m_pos = 0;
};

int32_t id_of(const MapDocument& map, int col, int row) {
    if (col < 1 || row < 1 || col > map.map_width || row > map.map_height) {
        return 0;
    }
    const int32_t id = cell(map, col, row).loc_id;
    return id >= 1 ? id : 0;
}

// The cells of the used area in the script's order: the inside with the top row less its end
// cells, the bottom row less its end cells, column 1, column W.
std::vector<Cell> script_order(const MapDocument& map) {
    const int w = map.map_width;
    const int h = map.map_height;
    std::vector<Cell> order;
    for (int row = 1; row < h; ++row) {
        for (int col = 2; col < w; ++col) {
            order.push_back({col, row});
        }
    }
    for (int col = 2; col < w; ++col) {
        order.push_back({col, h});
    }
    for (int col : {1, w}) {
        for (int row = 1; row <= h; ++row) {
            order.push_back({col, row});
        }
    }
    return order;
}

std::string_view decimal(int32_t value, char (&buffer)[12]) {
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return {buffer, static_cast<std::size_t>(end - buffer)};
}

void check_value(const Value& v, bool quoted, std::string_view want, int col, int row, int k) {
    FUZZ_CHECK(v.quoted == quoted && v.text == want,
               "cell (%d, %d), value %d: %s\"%s\", expected %s\"%.*s\"", col, row, k,
               v.quoted ? "text " : "", v.text.c_str(), quoted ? "text " : "",
               static_cast<int>(want.size()), want.data());
}

void check_statement(const MapDocument& map, int col, int row, const std::array<Value, 15>& v) {
    static constexpr int dc[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    static constexpr int dr[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    const TMap& c = cell(map, col, row);
    char buffer[12];
    check_value(v[0], false, decimal(c.loc_id, buffer), col, row, 1);
    check_value(v[1], true, desc(map, col, row).view(), col, row, 2);
    for (int i = 0; i < 8; ++i) {
        check_value(v[2 + i], false, decimal(id_of(map, col + dc[i], row + dr[i]), buffer), col,
                    row, 3 + i);
    }
    const std::string image = "images/land/" + std::to_string(c.land_tile) + ".png";
    check_value(v[10], true, image, col, row, 11);
    check_value(v[11], false, "0", col, row, 12);
    check_value(v[12], true, "n", col, row, 13);
    check_value(v[13], true, c.passable == 1 ? "y" : "n", col, row, 14);
    check_value(v[14], true, "", col, row, 15);
}

const std::string& scratch_path() {
    static const std::string path = [] {
        static const std::string made = make_scratch_dir("fuzz_sql_export");
        std::atexit([] {
            ::unlink((made + "/script.txt").c_str());
            ::rmdir(made.c_str());
        });
        return made + "/script.txt";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const MapDocument& map = make_document(data, size);
    const std::string script = sql_script(map);

    Parser parser(script);
    static std::array<Value, 15> values;
    std::size_t lines = 0;
    for (const auto& [col, row] : script_order(map)) {
        if (cell(map, col, row).loc_id < 1) {
            continue;
        }
        FUZZ_CHECK(!parser.done(), "the script ends before the line of cell (%d, %d)", col, row);
        parser.statement(values);
        check_statement(map, col, row, values);
        ++lines;
    }
    FUZZ_CHECK(parser.done(), "%zu lines, then bytes from offset %zu on", lines, parser.position());

    // Now and then the same script through the file writer.
    if (size > 2 && (data[0] ^ data[1]) % 32 == 0) {
        write_sql_script(map, scratch_path());
        std::ifstream in(scratch_path(), std::ios::binary);
        const std::string written{std::istreambuf_iterator<char>(in), {}};
        FUZZ_CHECK(written == script, "the written file differs from sql_script");
    }
    return 0;
}
