#pragma once
// The reading of a TMX map or TSX tileset as XML, for the files of the reader (tmx_import.h):
// what refuses a hostile or malformed file before any tree is built, the parse, the values of
// elements and attributes, and the place and parts of the reader's messages.

#include "model/cell_place.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Where a problem lies: the file's name and the text, for line numbers. Refusals are thrown;
// warnings, for what is read but cannot be kept, are collected.
class TmxPlace {
public:
    TmxPlace(std::string name, std::string_view text) : m_name(std::move(name)), m_text(text) {}

    [[noreturn]] void fail(pugi::xml_node node, const std::string& message) const {
        throw std::runtime_error(m_name + ":" + std::to_string(line_of(node)) + ": " + message);
    }
    [[noreturn]] void fail_at(std::ptrdiff_t offset, const std::string& message) const {
        throw std::runtime_error(m_name + ":" + std::to_string(line_at(offset)) + ": " + message);
    }
    void warn(const std::string& message) { m_warnings.push_back(m_name + ": " + message); }
    const std::string& name() const { return m_name; }
    std::vector<std::string> take_warnings() { return std::move(m_warnings); }

private:
    int line_of(pugi::xml_node node) const { return line_at(node.offset_debug()); }
    int line_at(std::ptrdiff_t offset) const {
        if (offset < 0) {
            return 1;
        }
        const auto end = m_text.begin() + std::min<std::size_t>(offset, m_text.size());
        return 1 + static_cast<int>(std::count(m_text.begin(), end, '\n'));
    }

    std::string m_name;
    std::string_view m_text;
    std::vector<std::string> m_warnings;
};

// ---- the parts of messages ----

inline constexpr std::size_t kListedCells = 5; // cells named in a warning, the rest counted

std::string quoted(std::string_view text);
// "N things ...: (1, 2), (3, 4), ..." with the first few cells.
std::string cell_list(const std::vector<Cell>& cells);
// "1 ONE" or "N MANY".
std::string counted(std::size_t count, const char* one, const char* many);

// ---- the document ----

// What the XML tree may hold, counted in the text before the tree is built: every element,
// comment or other markup starts with '<', and every attribute needs an '='. A map of
// 100 x 100 cells needs about 100,000 of the one and 300,000 of the other. Together with the
// file sizes that the reader allows (tmx_import.cpp) this keeps a whole import within about
// 200 MiB, whatever the file holds.
struct MarkupLimits {
    std::size_t tags;
    std::size_t attributes;
    const char* needs;   // who needs no more, for the refusal
    const char* save_as; // what Tiled saves it as, for a JSON file
};
inline constexpr MarkupLimits kMapMarkup{400'000, 1'200'000, "any map of 100 x 100 cells",
                                         "a Tiled map (*.tmx)"};
inline constexpr MarkupLimits kTilesetMarkup{100'000, 300'000, "the tileset of any tile set",
                                             "a Tiled tileset (*.tsx)"};

// The document of `text`, refused with the line by `place` for more markup than `limits`
// allow, for what xml_text_check.h finds, for an XML error, a DOCTYPE, a second root element
// or a reference to an undeclared entity.
pugi::xml_document parse_tmx_xml(std::string_view text, MarkupLimits limits, const TmxPlace& place);

// ---- values ----

// The whole text of an element: a comment or a CDATA section splits it into several pieces,
// and every piece is part of the value (pugixml's child_value() gives only the first).
std::size_t element_text_size(pugi::xml_node node);
std::string element_text(pugi::xml_node node);

// A whole decimal integer within [min, max]: an optional '-' and digits, nothing else.
std::optional<int64_t> whole_number(std::string_view text, int64_t min, int64_t max);
// A real number in the form from_chars reads, nothing else.
std::optional<double> real_number(std::string_view text);

// The attribute `name` of `node` as a whole number within [min, max]; refused when it is
// missing or anything else.
int64_t number_attribute(pugi::xml_node node, const char* name, int64_t min, int64_t max,
                         const TmxPlace& place);
