/*
 * Turns the text of a world file into a World, or throws a finished message at the first thing it
 * cannot accept. read_world_file loads the bytes and finds the folder, then parse_world runs one
 * WorldParser over the text line by line. A header opens a section, its keys gather in m_section,
 * and the section enters m_world only when the next header or the end of the text closes it.
 * Values are tested as their line is read, so a bad one is reported there; a missing key shows
 * only at the close and is reported at the header's line.
 */
#include "world/world_file.h"

#include "model/ini_text.h"
#include "system/file_texts.h"
#include "system/guarded_read.h"
#include "system/paths.h"

#include <algorithm>
#include <limits>
#include <map>
#include <stdexcept>

namespace {

constexpr std::size_t kWorldFileLimit = std::size_t{1} << 20;

// Changes the ASCII letters alone, whatever the locale, so bytes of 0x80 and above pass through as
// they are.
std::string lower_ascii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// A decimal number of digits alone, at most `limit`.
std::optional<int64_t> parse_decimal(std::string_view text, int64_t limit) {
    // Ten digits are enough for 2147483647, and the largest ten-digit number, 9999999999, fits
    // int64_t, so the sum below cannot overflow before it is compared with the limit. Leading
    // zeros pass within that length: "007" gives 7, but eleven digits are refused whatever their
    // value.
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value > limit) {
        return std::nullopt;
    }
    return value;
}

// The cast matters where char is signed: without it the bytes of UTF-8 letters would be negative,
// count as below 0x20 and be refused. Tab is let through because it serves as a blank.
bool is_control(char c) {
    return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f;
}

// A region's name: one word without blanks, control characters or brackets, so that it reads
// back the same from a message, a JSON string or a command line's --region.
bool good_region_name(std::string_view name) {
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '[' || c == ']' || is_control(c);
    });
}

// The section being read. `keys` exists beside `values` so that a repeated key can be reported
// with the line of its first use.
struct Section {
    enum class Kind { none, world, region } kind = Kind::none;
    int line = 0;
    std::string title;               // "[world]", "[region north]": for messages
    std::map<std::string, int> keys; // key -> its line
    std::map<std::string, std::string> values;
};

// Good for one parse: the result is moved out at the end, and the section state is not set up
// again. It keeps references to the file name and folder, so both strings must outlive it.
class WorldParser {
public:
    WorldParser(const std::string& file, const std::string& dir) : m_file(file), m_dir(dir) {}

    World parse(std::string_view text) {
        // A byte-order mark, as editors on Windows write it.
        if (text.starts_with("\xEF\xBB\xBF")) {
            text.remove_prefix(3);
        }
        int line = 0;
        // The test of `line` lets an empty text still count as one blank line, so it ends in the
        // refusal for having no region. A newline at the very end starts no further line.
        while (!text.empty() || line == 0) {
            ++line;
            const auto end = text.find('\n');
            std::string_view content = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
            if (content.ends_with('\r')) {
                content.remove_suffix(1);
            }
            read_line(line, content);
        }
        // No header follows the last section, so it has to be closed here, before the regions are
        // counted.
        finish_section();
        if (m_world.regions.empty()) {
            throw std::runtime_error(m_file + ": the world has no region: each is a section " +
                                     "[region NAME] with map, ids and at");
        }
        // A member is not moved implicitly on return; without std::move the whole world would be
        // copied.
        return std::move(m_world);
    }

private:
    [[noreturn]] void refuse(int line, const std::string& message) const {
        throw std::runtime_error(m_file + ":" + std::to_string(line) + ": " + message);
    }

    void read_line(int line, std::string_view content) {
        // Tested after parse has dropped the '\r' of a CRLF ending, so a '\r' anywhere else in the
        // line is refused.
        if (std::any_of(content.begin(), content.end(), is_control)) {
            refuse(line, "a control character; a world file is text");
        }
        const std::string_view text = trim_blanks(content);
        if (text.empty() || text.front() == ';' || text.front() == '#') {
            return;
        }
        if (text.front() == '[') {
            // A lone "[" fails here too, since its last character is the bracket itself. What
            // passes has at least two characters, so the size() - 2 below cannot wrap around.
            if (text.back() != ']') {
                refuse(line, "a section header must end with ']'");
            }
            open_section(line, trim_blanks(text.substr(1, text.size() - 2)));
            return;
        }
        // The first '=' divides the line, so a value may contain more of them, as in "map =
        // a=b.map".
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) {
            refuse(line, "'" + std::string(text) +
                             "' is no line of a world file: [section], key = value, or a "
                             "comment after ; or #");
        }
        const std::string key = lower_ascii(trim_blanks(text.substr(0, equals)));
        const std::string_view value = trim_blanks(text.substr(equals + 1));
        if (m_section.kind == Section::Kind::none) {
            refuse(line, "'" + key + "' is outside every section");
        }
        set_key(line, key, value);
    }

    void open_section(int line, std::string_view header) {
        // The section before must be closed first: this stores its region, which the search for a
        // repeated name below relies on, and m_section is overwritten further down.
        finish_section();
        const auto blank = header.find_first_of(kIniBlanks);
        const std::string kind = lower_ascii(header.substr(0, blank));
        // The header "region north" splits at its first blank into the kind "region" and the name
        // "north". A header without a blank is all kind and leaves the name empty.
        const std::string_view name = blank == std::string_view::npos
                                          ? std::string_view{}
                                          : trim_blanks(header.substr(blank));
        m_section = Section{};
        m_section.line = line;
        // "[world x]" does not match because of its name, and falls through to the refusal of
        // unknown sections.
        if (kind == "world" && name.empty()) {
            // Lines count from 1, so 0 means that no [world] has been seen.
            if (m_world_line != 0) {
                refuse(line,
                       "[world] is repeated (first at line " + std::to_string(m_world_line) + ")");
            }
            m_world_line = line;
            m_section.kind = Section::Kind::world;
            m_section.title = "[world]";
            return;
        }
        if (kind != "region") {
            refuse(line, "unknown section [" + std::string(header) +
                             "]: a world file has [world] and [region NAME]");
        }
        if (name.empty()) {
            refuse(line, "[region] needs a name: [region NAME]");
        }
        if (!good_region_name(name)) {
            refuse(line, "region name '" + std::string(name) +
                             "' is not one word: no blanks, brackets or control characters");
        }
        // Names are compared byte for byte, so "North" and "north" are two regions.
        for (const WorldRegion& region : m_world.regions) {
            if (region.name == name) {
                refuse(line, "region '" + region.name + "' is repeated (first at line " +
                                 std::to_string(region.line) + ")");
            }
        }
        m_section.kind = Section::Kind::region;
        m_section.title = "[region " + std::string(name) + "]";
        m_region_name = std::string(name);
    }

    void set_key(int line, const std::string& key, std::string_view value) {
        const bool world = m_section.kind == Section::Kind::world;
        const bool known = world ? key == "name" : (key == "map" || key == "ids" || key == "at");
        if (!known) {
            refuse(line, "unknown key '" + key + "' in " + m_section.title +
                             (world ? ": its key is name" : ": its keys are map, ids and at"));
        }
        if (const auto first = m_section.keys.find(key); first != m_section.keys.end()) {
            refuse(line, "key '" + key + "' is repeated in " + m_section.title +
                             " (first at line " + std::to_string(first->second) + ")");
        }
        m_section.keys[key] = line;
        if (key == "map" && value.empty()) {
            refuse(line, "map names no file");
        }
        if (key == "ids" && !parse_id_range(value)) {
            refuse(line, "ids '" + std::string(value) +
                             "' is no range FIRST-LAST with 1 <= FIRST <= LAST <= 2147483647");
        }
        if (key == "at" && !parse_place(value)) {
            refuse(line, "at '" + std::string(value) + "' is no place COLUMN,ROW with each 0 to " +
                             std::to_string(kWorldPlaceLimit));
        }
        // Reached only by values that passed the tests above; finish_section depends on this when
        // it parses them again without checking. An empty name for the world is accepted.
        m_section.values[key] = std::string(value);
    }

    static std::optional<std::pair<int32_t, int32_t>> parse_place(std::string_view text) {
        // "12,34" gives column 12 and row 34. Blanks around the comma are refused, and so is
        // "1,2,3", because the text after the first comma must be digits alone.
        const auto comma = text.find(',');
        if (comma == std::string_view::npos) {
            return std::nullopt;
        }
        const auto col = parse_decimal(text.substr(0, comma), kWorldPlaceLimit);
        const auto row = parse_decimal(text.substr(comma + 1), kWorldPlaceLimit);
        if (!col || !row) {
            return std::nullopt;
        }
        return std::pair{static_cast<int32_t>(*col), static_cast<int32_t>(*row)};
    }

    void finish_section() {
        if (m_section.kind == Section::Kind::world) {
            // A [world] without the key leaves the name empty, since operator[] adds an empty
            // string.
            m_world.name = m_section.values["name"];
        } else if (m_section.kind == Section::Kind::region) {
            // Keys are looked for in this order, so when several are missing the message names the
            // first of them.
            for (const char* key : {"map", "ids", "at"}) {
                if (!m_section.values.contains(key)) {
                    refuse(m_section.line, m_section.title + " has no key '" + key + "'");
                }
            }
            WorldRegion region;
            region.name = m_region_name;
            region.map = m_section.values["map"];
            // A path from the root is taken as it stands; any other is joined to the world file's
            // folder.
            region.map_path = region.map.starts_with('/') ? region.map : path_in(m_dir, region.map);
            // Dereferenced without a test because set_key has already refused every text that does
            // not parse.
            region.ids = *parse_id_range(m_section.values["ids"]);
            const auto place = *parse_place(m_section.values["at"]);
            region.at_col = place.first;
            region.at_row = place.second;
            region.line = m_section.line;
            m_world.regions.push_back(std::move(region));
        }
        m_section = Section{};
    }

    const std::string& m_file;
    const std::string& m_dir;
    World m_world;
    Section m_section;
    std::string m_region_name;
    int m_world_line = 0;
};

} // namespace

World parse_world(std::string_view text, const std::string& file, const std::string& dir) {
    return WorldParser(file, dir).parse(text);
}

World read_world_file(const std::string& path) {
    // The one byte beyond the limit lets a file of exactly 1 MiB be told from a longer one.
    const GuardedRead file = read_regular_file(path, kWorldFileLimit + 1);
    if (!file.ok()) {
        throw std::runtime_error(cannot_open_text(path, file.reason));
    }
    if (file.size > kWorldFileLimit) {
        throw std::runtime_error(path + ": more than 1 MiB; no world file is that long");
    }
    const auto slash = path.rfind('/');
    // The slash is kept, so "/a.ini" gives "/" and not "", which would mean the working directory.
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    return parse_world(file.bytes(), path, dir);
}

std::optional<IdRange> parse_id_range(std::string_view text) {
    // The first '-' divides the text, so a sign is never read as one: "-5-10" has an empty first
    // part and is refused.
    const auto dash = text.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    const auto first = parse_decimal(text.substr(0, dash), kLimit);
    const auto last = parse_decimal(text.substr(dash + 1), kLimit);
    if (!first || !last || *first < 1 || *last < *first) {
        return std::nullopt;
    }
    return IdRange{static_cast<int32_t>(*first), static_cast<int32_t>(*last)};
}

std::string id_range_text(const IdRange& range) {
    return std::to_string(range.first) + "-" + std::to_string(range.last);
}

const WorldRegion* find_region(const World& world, std::string_view name) {
    // The result points into world.regions and holds only while that vector is unchanged.
    for (const WorldRegion& region : world.regions) {
        if (region.name == name) {
            return &region;
        }
    }
    return nullptr;
}
