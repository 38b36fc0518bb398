#include "tmx/tmx_xml.h"

#include "model/text_forms.h"
#include "tmx/xml_text_check.h"

#include <array>
#include <charconv>
#include <cstring>

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string cell_list(const std::vector<Cell>& cells) {
    std::string text;
    for (std::size_t i = 0; i < std::min(cells.size(), kListedCells); ++i) {
        text += (i == 0 ? "" : ", ") + cell_place(cells[i]);
    }
    return cells.size() > kListedCells ? text + ", ..." : text;
}

std::string counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

namespace {

// How often each of the two marks occurs: 16 bytes at a time as vectors the compiler keeps in
// SIMD registers, since this pass reads the whole file before anything else does.
std::array<std::size_t, 2> mark_counts(std::string_view text, std::array<char, 2> marks) {
    using Bytes = unsigned char __attribute__((vector_size(16)));
    std::array<std::size_t, 2> counts{};
    std::size_t i = 0;
    while (i + sizeof(Bytes) <= text.size()) {
        std::array<Bytes, 2> lanes{};
        // A lane counts at most 255 blocks before it is added up.
        for (int block = 0; block < 255 && i + sizeof(Bytes) <= text.size();
             ++block, i += sizeof(Bytes)) {
            Bytes b;
            std::memcpy(&b, text.data() + i, sizeof b);
            for (std::size_t m = 0; m < marks.size(); ++m) {
                // A lane that matches compares as 0xFF: subtracting it adds one.
                lanes[m] -= reinterpret_cast<Bytes>(b == static_cast<unsigned char>(marks[m]));
            }
        }
        for (std::size_t m = 0; m < marks.size(); ++m) {
            for (std::size_t k = 0; k < sizeof(Bytes); ++k) {
                counts[m] += lanes[m][k];
            }
        }
    }
    for (; i < text.size(); ++i) {
        for (std::size_t m = 0; m < marks.size(); ++m) {
            counts[m] += text[i] == marks[m];
        }
    }
    return counts;
}

// Refuses, before any tree is built, a text with more markup than `limits` allow.
void check_markup(std::string_view text, MarkupLimits limits, const TmxPlace& place) {
    const std::array<char, 2> marks = {'<', '='};
    const std::array<std::size_t, 2> allowed = {limits.tags, limits.attributes};
    const std::array<const char*, 2> names = {"tags", "attributes"};
    const std::array<std::size_t, 2> counts = mark_counts(text, marks);
    for (std::size_t m = 0; m < marks.size(); ++m) {
        if (counts[m] <= allowed[m]) {
            continue;
        }
        // The line where the limit is passed.
        std::size_t at = 0;
        for (std::size_t seen = 0; seen <= allowed[m]; ++at) {
            seen += text[at] == marks[m];
        }
        place.fail_at(static_cast<std::ptrdiff_t>(at - 1),
                      "more than " + std::to_string(allowed[m]) + " " + names[m] + ", more than " +
                          limits.needs + " needs");
    }
}

// Refuses what pugixml would take but another XML reader refuses or reads otherwise
// (xml_text_check.h), before the tree is built.
void check_text(std::string_view text, MarkupLimits limits, const TmxPlace& place) {
    if (const std::optional<TextProblem> problem = xml_text_problem(text, limits.save_as)) {
        place.fail_at(static_cast<std::ptrdiff_t>(problem->offset), problem->message);
    }
}

} // namespace

pugi::xml_document parse_tmx_xml(std::string_view text, MarkupLimits limits,
                                 const TmxPlace& place) {
    check_markup(text, limits, place);
    check_text(text, limits, place);
    pugi::xml_document doc;
    // Whitespace-only text is kept too: a property whose multi-line value is a line end, or the
    // line end between a comment and the rest of a value (see element_text). Elements are
    // always looked up by name, so the indentation kept between them changes nothing. The
    // DOCTYPE is kept as a node only to be refused: pugixml expands no entity it declares, so
    // a value naming one would arrive as written, not as other XML readers give it.
    const pugi::xml_parse_result result = doc.load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_doctype,
        pugi::encoding_utf8);
    if (!result) {
        place.fail_at(result.offset, std::string("XML error: ") + result.description());
    }
    pugi::xml_node root;
    for (const pugi::xml_node node : doc.children()) {
        if (node.type() == pugi::node_doctype) {
            place.fail(node, "a DOCTYPE is refused: no DTD is read and no entity expanded");
        }
        if (node.type() == pugi::node_element) {
            if (root) {
                place.fail(node, std::string("a second element <") + node.name() + "> after <" +
                                     root.name() + ">: an XML file has one root element");
            }
            root = node;
        }
    }
    if (const std::optional<TextProblem> problem = undefined_reference(text)) {
        place.fail_at(static_cast<std::ptrdiff_t>(problem->offset), problem->message);
    }
    return doc;
}

std::size_t element_text_size(pugi::xml_node node) {
    std::size_t size = 0;
    for (const pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            size += std::string_view(child.value()).size();
        }
    }
    return size;
}

std::string element_text(pugi::xml_node node) {
    std::string text;
    text.reserve(element_text_size(node));
    for (const pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text += child.value();
        }
    }
    return text;
}

std::optional<int64_t> whole_number(std::string_view text, int64_t min, int64_t max) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || text[0] == '+' || ec != std::errc() || ptr != end || value < min ||
        value > max) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> real_number(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

int64_t number_attribute(pugi::xml_node node, const char* name, int64_t min, int64_t max,
                         const TmxPlace& place) {
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) {
        place.fail(node, std::string("<") + node.name() + "> has no " + name);
    }
    const std::optional<int64_t> value = whole_number(attribute.value(), min, max);
    if (!value) {
        place.fail(node, std::string("<") + node.name() + "> " + name + " " +
                             quoted(attribute.value()) + " is no whole number in " +
                             std::to_string(min) + ".." + std::to_string(max));
    }
    return *value;
}
