/*
 * Builds the inputs of the zmap tests and runs the program on them. Maps are made in memory,
 * drawn, numbered or random but repeatable, and put_map encodes one into the test's directory.
 * Programs run in a forked child whose two output streams are captured in files and read back once
 * it has ended. The suite shares one tile set, made before its first test and deleted after its
 * last, so tests must leave it unchanged.
 */
#include "support/zmap_fixtures.h"

#include "files/map_file.h"
#include "model/map_ops.h"
#include "support/tile_set_writer.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cassert>
#include <filesystem>
#include <random>
#include <stdexcept>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zmap_test {

// The ID counter moves only on land, so a row beginning "o~x" gets 1, 0, 2. Map cells count from 1
// and characters from 0, hence the subtractions. An empty `rows` throws std::out_of_range.
MapDocument map_from_rows(const std::vector<std::string>& rows) {
    MapDocument map;
    map.map_height = static_cast<int32_t>(rows.size());
    map.map_width = static_cast<int32_t>(rows.at(0).size());
    map.map_name.assign("Fixture");
    int32_t next_id = 1;
    for (int row = 1; row <= map.map_height; ++row) {
        const std::string& line = rows[static_cast<std::size_t>(row - 1)];
        assert(static_cast<int32_t>(line.size()) == map.map_width);
        for (int col = 1; col <= map.map_width; ++col) {
            TMap& c = cell(map, col, row);
            switch (line[static_cast<std::size_t>(col - 1)]) {
            case '~':
                c = make_cell(0, kWaterTile, 0);
                break;
            case 'o':
                c = make_cell(next_id++, 1, 1);
                break;
            case 'x':
                c = make_cell(next_id++, 1, 0);
                break;
            default:
                throw std::invalid_argument("unknown cell character in a fixture row");
            }
        }
    }
    return map;
}

// Water is told by its tile number alone, whatever the passable byte says. With start 5, land,
// water, land become 5, 0, 6.
void number_by_hand(MapDocument& map, int32_t start) {
    int32_t next = start;
    for (int row = 1; row <= map.map_height; ++row) {
        for (int col = 1; col <= map.map_width; ++col) {
            TMap& c = cell(map, col, row);
            c.loc_id = c.land_tile == kWaterTile ? 0 : next++;
        }
    }
}

MapDocument startup_map() {
    MapDocument map;
    set_startup_map(map);
    return map;
}

MapDocument odd_map_case(unsigned seed) {
    return random_odd_map(seed, seed == kOddMapCases ? 100 : 40);
}

// Every choice draws from this one generator in a fixed order. Adding, removing or reordering a
// single draw changes everything after it, and so the maps that all seeds stand for.
MapDocument random_odd_map(unsigned seed, int max_size) {
    std::mt19937 random(seed);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const auto pick_of = [&](const auto& choices) {
        return choices[static_cast<std::size_t>(pick(0, static_cast<int>(choices.size()) - 1))];
    };
    static const std::vector<int32_t> odd_tiles = {-1, INT32_MIN, INT32_MAX, 100, 5000, 0, 86};
    // The repeated 1 makes duplicate IDs likely.
    static const std::vector<int32_t> odd_ids = {0, -7, INT32_MIN, INT32_MAX, 1, 1, 2};
    // The zero byte is built by length, because a literal "\0" would convert to an empty string.
    static const std::vector<std::string> pieces = {
        "'",    "\\",   "\\x41", "\r\n",
        "\r",   "\n",   "\t",    std::string(1, '\0'),
        "\x01", "\x7f", "\x98",  "\xcf\xf3\xf1\xf2\xfb\xed\xff",
        " ",    "a",    "\"",    "<&>",
        "\xff", "]]>"};
    const auto odd_text = [&] {
        std::string text;
        // The last piece may run past `length`. The longest has 7 bytes, so assign can be handed
        // up to kTextCapacity + 6 bytes.
        const int length = pick(0, kTextCapacity);
        while (static_cast<int>(text.size()) < length) {
            text += pick_of(pieces);
        }
        ShortText short_text;
        short_text.assign(text);
        return short_text;
    };
    const auto odd_cell = [&] {
        TMap c;
        // One cell in three takes an ID from the odd list; tile numbers and passable bytes turn
        // odd one time in four.
        c.loc_id = pick(0, 2) == 0 ? pick_of(odd_ids) : pick(-100, 1000);
        c.land_tile = pick(0, 3) == 0 ? pick_of(odd_tiles) : pick(0, 99);
        c.passable = static_cast<uint8_t>(pick(0, 3) == 0 ? pick(0, 255) : pick(0, 2));
        // One cell in five has all its reserved bytes at 0xFF. In the others about a quarter of
        // the bytes are random and the rest zero.
        const bool full = pick(0, 4) == 0;
        for (uint8_t& b : c.reserved_after_passable) {
            b = static_cast<uint8_t>(full ? 0xFF : pick(0, 3) == 0 ? pick(0, 255) : 0);
        }
        for (uint8_t& b : c.reserved_tail) {
            b = static_cast<uint8_t>(full ? 0xFF : pick(0, 3) == 0 ? pick(0, 255) : 0);
        }
        return c;
    };

    MapDocument map;
    map.map_width = pick(kMinMapSize, max_size);
    map.map_height = pick(kMinMapSize, max_size);
    map.map_name = odd_text();
    for (int col = 1; col <= kGridSize; ++col) {
        for (int row = 1; row <= kGridSize; ++row) {
            const bool inside = col <= map.map_width && row <= map.map_height;
            // Outside the used area about one cell in 201 is filled. The draw is skipped for
            // inside cells, so the random sequence also depends on the map's size.
            if (inside || pick(0, 200) == 0) {
                cell(map, col, row) = odd_cell();
                desc(map, col, row) = odd_text();
            }
        }
    }
    return map;
}

// Each coordinate has a channel of its own, in steps of 4: tile 3, column 10, row 2 gives (12, 40,
// 8). The largest values, 220 for tile 55 and 204 for column or row 51, still fit a byte.
uint32_t test_tile_pixel(int n, int x, int y) {
    return qRgb(n * 4, x * 4, y * 4);
}

// config.ini with CR LF line ends, as a tile set made on Windows has them.
void write_test_tile_set(const std::string& dir) {
    test_support::write_tile_pictures(dir, kTestTileCount, [](int n) {
        QImage tile(52, 52, QImage::Format_RGB32);
        for (int y = 0; y < 52; ++y) {
            for (int x = 0; x < 52; ++x) {
                tile.setPixel(x, y, test_tile_pixel(n, x, y));
            }
        }
        return tile;
    });
    // Comes after the pictures because writing those creates `dir`; write_file makes no
    // directories.
    write_file(dir + "/config.ini", "[gfx]\r\ntiles=" + std::to_string(kTestTileCount) + "\r\n");
}

std::string zmap_path() {
    return ZMAP_EXE;
}

RunResult run_zmap(const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> argv = {zmap_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, cwd);
}

// `argv[0]` is not looked up in PATH, and a relative one is resolved in `cwd`, since the child
// changes directory before it starts the program.
RunResult run_program(const std::vector<std::string>& argv, const std::string& cwd,
                      const std::vector<std::string>* env) {
    // The child's output goes to files rather than pipes: nothing to drain while waiting.
    TempDir capture;
    const std::string out_path = capture / "out";
    const std::string err_path = capture / "err";
    // exec wants writable char pointers, so they point into these copies, which must not be
    // resized afterwards. All of it is built before the fork, leaving the child little more than
    // system calls.
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    for (std::string& word : words) {
        args.push_back(word.data());
    }
    args.push_back(nullptr);
    std::vector<std::string> env_words = env != nullptr ? *env : std::vector<std::string>();
    std::vector<char*> env_args;
    for (std::string& word : env_words) {
        env_args.push_back(word.data());
    }
    env_args.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // A failed set-up ends with 127, as does a failed exec, so the caller sees it as an exit
        // status and not as an exception.
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
            ::chdir(cwd.c_str()) != 0) {
            ::_exit(127);
        }
        if (env != nullptr) {
            ::execve(args[0], args.data(), env_args.data());
        } else {
            ::execv(args[0], args.data());
        }
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    RunResult result;
    // A child ended by a signal has no exit status and is reported as -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read before returning, as `capture` deletes both files when it goes out of scope.
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

TempDir* ZmapProgramTest::s_tiles = nullptr;

// gtest calls this once for the suite, so the pictures are not written again for each test.
void ZmapProgramTest::SetUpTestSuite() {
    s_tiles = new TempDir;
    write_test_tile_set(s_tiles->path());
}

void ZmapProgramTest::TearDownTestSuite() {
    delete s_tiles;
    s_tiles = nullptr;
}

// The returned bytes are the very ones written, so a test can later check whether the program
// changed the file.
std::string ZmapProgramTest::put_map(std::string_view name, const MapDocument& map) {
    const std::string bytes = encode_map_file(map);
    write_file(path(name), bytes);
    return bytes;
}

} // namespace zmap_test
