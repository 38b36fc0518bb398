/*
 * Takes a map through the TMX writer, lets a test change the XML, and reads the result back. The
 * files stay in memory as a pair of texts: exported makes them, edited changes the map's text, and
 * imported, warnings_of and refusal decode them with reader_of supplying the tileset. The Edit
 * makers return changes that run later, on the root of a freshly parsed copy.
 */
#include "tmx_import_fixtures.h"

#include "support/test_support.h"
#include "tmx_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <stdexcept>

std::vector<TilePicture> pictures_0_to_99() {
    std::vector<TilePicture> pictures;
    for (int32_t n = 0; n <= 99; ++n) {
        pictures.push_back({n, 52, 52});
    }
    return pictures;
}

TmxFiles exported(const MapDocument& map) {
    return tmx_files(map, pictures_0_to_99(), "t.tsx", "tiles/");
}

TilesetReader reader_of(const std::string& tsx) {
    // Captures the text by value, so the reader stays valid after the caller's string is gone.
    return [tsx](const std::string& source) {
        if (source != "t.tsx") {
            throw std::runtime_error("no file " + source);
        }
        return TilesetFile{"t.tsx", tsx};
    };
}

std::unique_ptr<MapDocument> imported(const TmxFiles& files) {
    auto map = std::make_unique<MapDocument>();
    decode_tmx(files.tmx, "m.tmx", reader_of(files.tsx), *map);
    return map;
}

std::vector<std::string> warnings_of(const TmxFiles& files, const std::string& name) {
    MapDocument map;
    return decode_tmx(files.tmx, name, reader_of(files.tsx), map);
}

std::string refusal(const TmxFiles& files) {
    return test_support::error_text([&] { imported(files); });
}

std::string edited_xml(const std::string& text, const Edit& edit) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(text.c_str()));
    edit(doc.document_element());
    std::ostringstream out;
    doc.save(out, " ");
    return out.str();
}

// Works on its own copy, so one export can serve many cases; the tileset text stays unchanged.
TmxFiles edited(TmxFiles files, const Edit& edit) {
    files.tmx = edited_xml(files.tmx, edit);
    return files;
}

void resize_in_tiled(pugi::xml_node root, int width, int height) {
    const int old_width = root.attribute("width").as_int();
    const int old_height = root.attribute("height").as_int();
    // Read before the size changes, because an index depends on the width: going from 20 to 25
    // columns, cell (1, 2) moves from index 20 to 25.
    const std::vector<uint32_t> old_gids = gids_of(root);
    std::vector<uint32_t> gids(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < std::min(height, old_height); ++row) {
        for (int col = 0; col < std::min(width, old_width); ++col) {
            gids[row * width + col] = old_gids[row * old_width + col];
        }
    }
    for (pugi::xml_node node : {root, root.find_child_by_attribute("layer", "name", "land")}) {
        node.attribute("width") = width;
        node.attribute("height") = height;
    }
    set_gids(root, gids);
}

Edit with_map_attribute(const char* name, const char* value) {
    // Captures the pointers, not the texts, so name and value must outlive the Edit, as string
    // literals do.
    return [=](pugi::xml_node root) { root.attribute(name).set_value(value); };
}

Edit with_gid_at_1_1(uint32_t gid) {
    return [=](pugi::xml_node root) {
        std::vector<uint32_t> gids = gids_of(root);
        gids[0] = gid;
        set_gids(root, gids);
    };
}

Edit with_property_on_3_3(const char* name, const char* value) {
    return [=](pugi::xml_node root) { set_property(object_at(root, 3, 3), name, value); };
}

void expect_refusals(const TmxFiles& files, const std::vector<RefusalCase>& cases) {
    const std::regex place(R"(m\.tmx:[0-9]+: (.*))");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = refusal(edited(files, c.edit));
        std::smatch match;
        // An empty message, from a file that was read after all, fails here too. The assertion
        // leaves the function, so later cases are not run.
        ASSERT_TRUE(std::regex_match(message, match, place)) << message;
        EXPECT_EQ(match[1].str(), c.message);
    }
}
