// The map file reader on arbitrary bytes. A file is either refused, with "Stream read error"
// when short or a message naming the path and the bad field, leaving the document as it was,
// or it gives a document inside every limit that holds exactly the file's fields and encodes
// back to the same bytes (text slots and fillers as zeros), which decode to the same document.
//
// Whole files are 650,041 bytes, too big to mutate blindly, so an input shorter than that is
// laid over the start-up map's file (see make_file): the fuzzer then works on a few bytes at
// an offset it picks, and every field stays in reach.

#include "fuzz_check.h"

#include "files/map_file.h"
#include "model/map_ops.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kNameField = 0;
constexpr std::size_t kWidthField = 33;
constexpr std::size_t kHeightField = 37;
constexpr std::size_t kCellsField = 41;
constexpr std::size_t kDescField = 320041;
constexpr std::size_t kRecord = 32;
constexpr std::size_t kText = 33;
const std::string kPath = "fuzz.map";

int32_t le32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                uint32_t{p[3]} << 24);
}

const MapDocument& startup_map() {
    static const MapDocument* map = [] {
        auto* m = new MapDocument{};
        set_startup_map(*m);
        return m;
    }();
    return *map;
}

const std::string& startup_file() {
    static const std::string bytes = encode_map_file(startup_map());
    return bytes;
}

// The file that an input stands for. Whole-size inputs are taken as they are, and so are the
// tiniest and those whose first byte says so; otherwise bytes 1..4 pick an offset (anywhere, or
// within the header and first cells) and the rest is laid over the start-up file there, which
// may also be cut off right after the laid bytes.
// Buffers are kept between runs: fresh ones of this size cost more than the rest of a run.
const std::string& make_file(const uint8_t* data, std::size_t size) {
    static std::string file;
    if (size >= kMapFileSize || size < 5 || data[0] % 4 == 0) {
        file.assign(reinterpret_cast<const char*>(data), size);
        return file;
    }
    const uint32_t pick = static_cast<uint32_t>(le32(data + 1));
    const std::size_t offset = data[0] % 4 == 2 ? pick % 128 : pick % kMapFileSize;
    file.assign(startup_file());
    const std::size_t n = std::min(size - 5, kMapFileSize - offset);
    std::memcpy(file.data() + offset, data + 5, n);
    if (data[0] % 4 == 3) {
        file.resize(offset + n);
    }
    return file;
}

struct Expectation {
    bool valid = false;
    std::string field; // what the refusal must name
};

// Which field, if any, makes the file unfit: checked in the order of the layout.
Expectation judge(const std::string& file) {
    if (file.size() < kMapFileSize) {
        return {false, ""};
    }
    const auto* b = reinterpret_cast<const uint8_t*>(file.data());
    if (b[kNameField] > 32) {
        return {false, "name"};
    }
    const int32_t w = le32(b + kWidthField);
    if (w < 10 || w > 100) {
        return {false, "width"};
    }
    const int32_t h = le32(b + kHeightField);
    if (h < 10 || h > 100) {
        return {false, "height"};
    }
    for (int i = 0; i < kCellCount; ++i) {
        if (b[kDescField + i * kText] > 32) {
            return {false, "description of cell (" + std::to_string(i / 100 + 1) + ", " +
                               std::to_string(i % 100 + 1) + ")"};
        }
    }
    return {true, ""};
}

void check_text(const ShortText& text, const uint8_t* field, const char* what, int index) {
    FUZZ_CHECK(text.length == field[0], "%s %d: length %d, file %d", what, index, text.length,
               field[0]);
    FUZZ_CHECK(std::memcmp(text.bytes.data(), field + 1, text.length) == 0, "%s %d: characters",
               what, index);
    for (int i = text.length; i < kTextCapacity; ++i) {
        FUZZ_CHECK(text.bytes[i] == 0, "%s %d: byte %d after the length is not zero", what, index,
                   i);
    }
}

// The document holds exactly the file's fields.
void check_fields(const MapDocument& map, const std::string& file) {
    const auto* b = reinterpret_cast<const uint8_t*>(file.data());
    check_text(map.map_name, b + kNameField, "name", 0);
    FUZZ_CHECK(map.map_width == le32(b + kWidthField), "width %d", map.map_width);
    FUZZ_CHECK(map.map_height == le32(b + kHeightField), "height %d", map.map_height);
    FUZZ_CHECK(valid_map_size(map.map_width) && valid_map_size(map.map_height), "size %d x %d",
               map.map_width, map.map_height);
    for (int i = 0; i < kCellCount; ++i) {
        const uint8_t* r = b + kCellsField + i * kRecord;
        const TMap& c = map.map_cells[i];
        FUZZ_CHECK(c.loc_id == le32(r) && c.land_tile == le32(r + 4) && c.passable == r[8],
                   "cell %d: loc_id %d land_tile %d passable %d", i, c.loc_id, c.land_tile,
                   c.passable);
        FUZZ_CHECK(std::memcmp(c.reserved_after_passable.data(), r + 9, 7) == 0 &&
                       std::memcmp(c.reserved_tail.data(), r + 24, 8) == 0,
                   "cell %d: reserved bytes", i);
        check_text(map.map_desc[i], b + kDescField + i * kText, "description", i);
    }
}

// The file as the writer gives it back: the first 650,041 bytes with the text slots and the
// fillers after each text as zeros.
const std::string& normalised(const std::string& file) {
    static std::string out;
    out.assign(file, 0, kMapFileSize);
    const auto clear_filler = [&](std::size_t field) {
        const auto length = static_cast<uint8_t>(out[field]);
        std::memset(out.data() + field + 1 + length, 0, 32 - length);
    };
    clear_filler(kNameField);
    for (int i = 0; i < kCellCount; ++i) {
        std::memset(out.data() + kCellsField + i * kRecord + 16, 0, 8);
        clear_filler(kDescField + i * kText);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string& file = make_file(data, size);
    const Expectation expected = judge(file);

    static MapDocument map;
    map = startup_map();
    try {
        decode_map_file(file, kPath, map);
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        FUZZ_CHECK(!expected.valid, "a valid file of %zu bytes was refused: %s", file.size(),
                   message.c_str());
        if (expected.field.empty()) {
            FUZZ_CHECK(message == "Stream read error", "short file: %s", message.c_str());
        } else {
            FUZZ_CHECK(message.find("\"" + kPath + "\"") != std::string::npos &&
                           message.find(expected.field) != std::string::npos,
                       "the refusal should name the path and %s: %s", expected.field.c_str(),
                       message.c_str());
        }
        FUZZ_CHECK(map == startup_map(), "a refused file changed the document");
        return 0;
    }
    FUZZ_CHECK(expected.valid, "an invalid file was taken (expected a refusal naming \"%s\")",
               expected.field.c_str());
    check_fields(map, file);

    const std::string encoded = encode_map_file(map);
    FUZZ_CHECK(encoded.size() == kMapFileSize, "encoded %zu bytes", encoded.size());
    const std::string& want = normalised(file);
    if (encoded != want) {
        std::size_t at = 0;
        while (encoded[at] == want[at]) {
            ++at;
        }
        FUZZ_CHECK(false, "encoded bytes differ first at offset %zu", at);
    }

    static MapDocument again;
    again = MapDocument{};
    decode_map_file(encoded, kPath, again);
    FUZZ_CHECK(again == map, "decoding the encoded file gives another document");
    return 0;
}
