// read_tile_count on arbitrary text written to a config.ini. It must neither crash nor hang,
// give the same value each time, and, for a text made only of lines whose meaning every INI
// reader agrees on, give the value of an independent reading.
//
// An input whose first byte is odd is a recipe rather than the file: the rest picks lines of
// such plain shapes (section headers, "tiles" keys in any case with values of number
// characters, other keys, comments, blank lines), so the decidable cases are met often.

#include "fuzz_check.h"
#include "scratch_dir.h"
#include "typed_int_reference.h"

#include "view/tile_catalogue.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

const std::string& config_path() {
    static const std::string path = [] {
        static const std::string made = make_scratch_dir("fuzz_config");
        std::atexit([] {
            ::unlink((made + "/config.ini").c_str());
            ::rmdir(made.c_str());
        });
        return made + "/config.ini";
    }();
    return path;
}

void write_config(std::string_view text) {
    std::FILE* file = std::fopen(config_path().c_str(), "wb");
    FUZZ_CHECK(file != nullptr, "cannot write %s", config_path().c_str());
    FUZZ_CHECK(std::fwrite(text.data(), 1, text.size(), file) == text.size(), "short write");
    std::fclose(file);
}

std::string recipe(const uint8_t* data, std::size_t size) {
    static constexpr const char* kSections[] = {"[gfx]",   "[GFX]",  "[Gfx]",
                                                "[other]", "[gfx2]", "[sfx]"};
    static constexpr const char* kKeys[] = {"tiles", "TILES", "Tiles", "tile", "tiles2", "xtiles"};
    static constexpr const char* kEquals[] = {"=", " = ", "= ", " ="};
    static constexpr std::string_view kValueChars = "0123456789abcdefABCDEFxX$+- ";
    const std::string_view line_end = size > 1 && data[1] % 2 ? "\r\n" : "\n";
    std::string text;
    std::size_t i = 2;
    const auto next = [&] { return i < size ? data[i++] : uint8_t{0}; };
    while (i < size) {
        const uint8_t op = next();
        switch (op % 5) {
        case 0:
            text += kSections[next() % 6];
            break;
        case 1:
        case 2: {
            text += kKeys[op % 2 ? 0 : next() % 6];
            text += kEquals[next() % 4];
            const int length = next() % 16;
            for (int k = 0; k < length; ++k) {
                text += kValueChars[next() % kValueChars.size()];
            }
            break;
        }
        case 3:
            text += next() % 2 ? "; tiles=77" : "";
            break;
        default:
            text += "other=5";
        }
        text += line_end;
    }
    return text;
}

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool all_of(std::string_view s, bool (*pred)(char)) {
    for (char c : s) {
        if (!pred(c)) {
            return false;
        }
    }
    return true;
}

std::string_view trim_spaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') {
        s.remove_prefix(1);
    }
    while (!s.empty() && s.back() == ' ') {
        s.remove_suffix(1);
    }
    return s;
}

bool lower_equals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The value every INI reader gives, or nothing when a line is of a shape whose meaning readers
// may differ on. Plain shapes: empty, "; comment", "[name]", "name = value" with a name of
// letters, digits and '_' and a value of number characters and spaces; LF or CR LF line ends.
std::optional<int32_t> reference_tile_count(std::string_view text) {
    bool in_gfx = false;
    std::optional<std::string_view> value;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        if (line.front() == ';') {
            if (line.find_first_of("[]\r") != std::string_view::npos) {
                return std::nullopt;
            }
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']' || !all_of(line.substr(1, line.size() - 2), is_name_char)) {
                return std::nullopt;
            }
            in_gfx = lower_equals(line.substr(1, line.size() - 2), "gfx");
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view key = trim_spaces(line.substr(0, equals));
        const std::string_view val = trim_spaces(line.substr(equals + 1));
        if (key.empty() || !all_of(key, is_name_char) || !all_of(val, [](char c) {
                return std::string_view("0123456789abcdefABCDEFxX$+- ").find(c) !=
                       std::string_view::npos;
            })) {
            return std::nullopt;
        }
        if (in_gfx && !value && lower_equals(key, "tiles")) {
            value = val;
        }
    }
    return value ? reference_typed_int(*value).value_or(0) : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text = size > 0 && data[0] % 2 == 1
                                 ? recipe(data, size)
                                 : std::string(reinterpret_cast<const char*>(data), size);
    write_config(text);
    const int32_t count = read_tile_count(config_path());
    FUZZ_CHECK(read_tile_count(config_path()) == count, "a second reading differs");
    if (const auto expected = reference_tile_count(text)) {
        FUZZ_CHECK(count == *expected, "read_tile_count %d, reference %d", count, *expected);
    }
    return 0;
}
