/*
 * Turns a MapDocument into one fixed-size block of bytes and back, and moves that block to and
 * from disk. Saving encodes the whole document in memory before the target path is handed to
 * replace_file. Loading reads the bytes, checks the map size and the text lengths, and only then
 * decodes. The check has to come first, because the decoding helpers write straight into the
 * caller's document and rely on lengths of at most kTextCapacity. Both directions share one set of
 * offsets, so each put function must stay the mirror of its get function.
 */
#include "files/map_file.h"

#include "model/text_forms.h"
#include "system/file_texts.h"
#include "system/guarded_read.h"
#include "system/replace_file.h"

#include <cstring>
#include <stdexcept>

namespace {

constexpr std::size_t kTextFieldSize = 1 + kTextCapacity;
constexpr std::size_t kCellRecordSize = 32;
constexpr std::size_t kNameOffset = 0;
constexpr std::size_t kWidthOffset = kNameOffset + kTextFieldSize;
constexpr std::size_t kHeightOffset = kWidthOffset + 4;
constexpr std::size_t kCellsOffset = kHeightOffset + 4;
constexpr std::size_t kDescOffset = kCellsOffset + kCellCount * kCellRecordSize;
// Worked through: 33 + 4 + 4 = 41, then 41 + 10,000 * 32 = 320,041, and 10,000 * 33 more gives
// 650,041.
static_assert(kCellsOffset == 41 && kDescOffset == 320041);
static_assert(kDescOffset + kCellCount * kTextFieldSize == kMapFileSize);

// Offsets inside a cell record.
constexpr std::size_t kLocId = 0;
constexpr std::size_t kLandTile = 4;
constexpr std::size_t kPassable = 8;
constexpr std::size_t kReservedAfterPassable = 9;
constexpr std::size_t kReservedTail = 24;
// The copies in put_cell and get_cell take their sizes from the arrays, so these checks (9 + 7 =
// 16, 24 + 8 = 32) stop a resized array from spilling into the text slots or the next record.
static_assert(kReservedAfterPassable + std::tuple_size_v<decltype(TMap::reserved_after_passable)> ==
              16);
static_assert(kReservedTail + std::tuple_size_v<decltype(TMap::reserved_tail)> == kCellRecordSize);

// Shifting an unsigned value makes the byte order independent of the host: -2 becomes 0xFFFFFFFE
// and is stored as FE FF FF FF.
void put_i32_le(char* out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    out[0] = static_cast<char>(v & 0xFF);
    out[1] = static_cast<char>((v >> 8) & 0xFF);
    out[2] = static_cast<char>((v >> 16) & 0xFF);
    out[3] = static_cast<char>((v >> 24) & 0xFF);
}

int32_t get_i32_le(const char* in) {
    // Without the step through unsigned char, a byte of 0xFF could widen to 0xFFFFFFFF and
    // overwrite the higher bytes in the OR.
    const auto b = [in](int i) { return static_cast<uint32_t>(static_cast<unsigned char>(in[i])); };
    return static_cast<int32_t>(b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24));
}

uint8_t text_length(const char* field) {
    // Where char is signed, a length byte of 200 would otherwise read as -56 and pass the
    // comparison with kTextCapacity.
    return static_cast<uint8_t>(field[0]);
}

// kKeepMask + 32 - n: n bytes 0xFF, then zeros.
constexpr auto kKeepMask = [] {
    std::array<unsigned char, 2 * kTextCapacity> mask{};
    for (std::size_t k = 0; k < kTextCapacity; ++k) {
        mask[k] = 0xFF;
    }
    return mask;
}();

// Copies 32 bytes of characters, the first n kept and the rest zeroed. A fixed-size copy and
// a mask compile to a few vector moves, far cheaper over 10,000 fields than a copy and a fill
// of varying lengths.
void copy_text_bytes(char* to, const char* from, uint8_t n) {
    assert(n <= kTextCapacity);
    // For n = 5 the window starts at index 27: five bytes of 0xFF, then 27 zeros. An n above 32
    // would start before the array.
    const unsigned char* keep = kKeepMask.data() + kTextCapacity - n;
    std::array<unsigned char, kTextCapacity> raw;
    // All 32 bytes are read whatever n is, so `from` must have that many. The last description in
    // the file ends exactly at kMapFileSize.
    std::memcpy(raw.data(), from, kTextCapacity);
    for (std::size_t k = 0; k < kTextCapacity; ++k) {
        raw[k] &= keep[k];
    }
    std::memcpy(to, raw.data(), kTextCapacity);
}

void put_text(char* out, const ShortText& text) {
    out[0] = static_cast<char>(text.length);
    copy_text_bytes(out + 1, text.bytes.data(), text.length);
}

// Only for a field whose length byte has been checked. The filler becomes zeros.
void get_text(const char* field, ShortText& text) {
    text.length = text_length(field);
    copy_text_bytes(text.bytes.data(), field + 1, text.length);
}

// Bytes 16..23 are not written here; they are zero because encode_map_file starts from a zeroed
// buffer.
void put_cell(char* out, const TMap& c) {
    put_i32_le(out + kLocId, c.loc_id);
    put_i32_le(out + kLandTile, c.land_tile);
    out[kPassable] = static_cast<char>(c.passable);
    std::memcpy(out + kReservedAfterPassable, c.reserved_after_passable.data(),
                c.reserved_after_passable.size());
    std::memcpy(out + kReservedTail, c.reserved_tail.data(), c.reserved_tail.size());
}

// The text slots at 16..23 are not taken: a loaded cell's slots are empty.
void get_cell(const char* in, TMap& c) {
    c.loc_id = get_i32_le(in + kLocId);
    c.land_tile = get_i32_le(in + kLandTile);
    c.passable = static_cast<uint8_t>(in[kPassable]);
    std::memcpy(c.reserved_after_passable.data(), in + kReservedAfterPassable,
                c.reserved_after_passable.size());
    std::memcpy(c.reserved_tail.data(), in + kReservedTail, c.reserved_tail.size());
}

[[noreturn]] void throw_invalid(const std::string& path, const std::string& what) {
    throw std::runtime_error("Invalid map file \"" + path + "\": " + what);
}

void check_size(const std::string& path, const char* name, int32_t size) {
    if (!valid_map_size(size)) {
        throw_invalid(path, std::string(name) + " " + std::to_string(size) + " is outside " +
                                std::to_string(kMinMapSize) + ".." + std::to_string(kMaxMapSize));
    }
}

std::string too_long(uint8_t length) {
    return " has length " + std::to_string(length) + ", more than " + std::to_string(kTextCapacity);
}

// Refuses a file that would give the document a value it may not hold.
void check_map_file(std::string_view bytes, const std::string& path) {
    // Nothing here tests the size of `bytes`, so the caller must have done that. The first bad
    // field in file order is the one reported; cell records are accepted with any values.
    const char* data = bytes.data();
    if (text_length(data + kNameOffset) > kTextCapacity) {
        throw_invalid(path, "name" + too_long(text_length(data + kNameOffset)));
    }
    check_size(path, "width", get_i32_le(data + kWidthOffset));
    check_size(path, "height", get_i32_le(data + kHeightOffset));
    for (int i = 0; i < kCellCount; ++i) {
        const uint8_t length = text_length(data + kDescOffset + i * kTextFieldSize);
        if (length > kTextCapacity) {
            // Undoes the column-major index: entry 250 is column 3, row 51.
            const Cell at{i / kGridSize + 1, i % kGridSize + 1};
            throw_invalid(path, "description of cell " + cell_place(at) + too_long(length));
        }
    }
}

} // namespace

std::string encode_map_file(const MapDocument& map) {
    std::string bytes(kMapFileSize, '\0');
    char* out = bytes.data();
    put_text(out + kNameOffset, map.map_name);
    put_i32_le(out + kWidthOffset, map.map_width);
    put_i32_le(out + kHeightOffset, map.map_height);
    for (int i = 0; i < kCellCount; ++i) {
        put_cell(out + kCellsOffset + i * kCellRecordSize, map.map_cells[i]);
        put_text(out + kDescOffset + i * kTextFieldSize, map.map_desc[i]);
    }
    return bytes;
}

void decode_map_file(std::string_view bytes, const std::string& path, MapDocument& map) {
    // Every offset used below, in the check and in the decoding, is in range only because of this
    // test.
    if (bytes.size() < kMapFileSize) {
        throw std::runtime_error("Stream read error");
    }
    check_map_file(bytes, path);
    const char* in = bytes.data();
    // No field is refused from here on, so a rejected file never leaves a half-filled document.
    get_text(in + kNameOffset, map.map_name);
    map.map_width = get_i32_le(in + kWidthOffset);
    map.map_height = get_i32_le(in + kHeightOffset);
    for (int i = 0; i < kCellCount; ++i) {
        get_cell(in + kCellsOffset + i * kCellRecordSize, map.map_cells[i]);
        get_text(in + kDescOffset + i * kTextFieldSize, map.map_desc[i]);
    }
}

void save_map_file(const MapDocument& map, const std::string& path) {
    replace_file(path, encode_map_file(map), WriteFailureText::stream_write_error);
}

void load_map_file(MapDocument& map, const std::string& path) {
    // Only the first kMapFileSize bytes matter; the document changes only once they have all
    // been read and checked.
    const GuardedRead file = read_regular_file(path, kMapFileSize);
    // Tested before the general failure so that the reason for a failed open reaches the message.
    if (file.failure == GuardedRead::Failure::open) {
        throw std::runtime_error(cannot_open_text(path, file.reason));
    }
    if (!file.ok()) {
        throw std::runtime_error("Stream read error");
    }
    decode_map_file(file.bytes(), path, map);
}
