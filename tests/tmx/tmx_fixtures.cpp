/*
 * Finds and changes parts of a parsed TMX map, and packs gids in the forms a tile layer can store.
 * The layer helpers all go through layer_data, so they work on the layer named "land". For the
 * base64 forms, gids pass through gid_bytes, perhaps packed_gids, and then set_base64, which
 * encodes them with base64_text. gids_of and set_gids need the CSV text still in place, so call
 * them before the layer is changed to base64 or XML tiles.
 */
#include "tmx_fixtures.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

// Tiles are 52 pixels wide and high, so cell (3, 3) is looked up as x 104 and y 104. The
// attributes are compared as text, and a cell without an object gives a null node.
pugi::xml_node object_at(pugi::xml_node map, int col, int row) {
    const std::string query = "objectgroup/object[@x='" + std::to_string((col - 1) * 52) +
                              "' and @y='" + std::to_string((row - 1) * 52) + "']";
    return map.select_node(query.c_str()).node();
}

pugi::xml_node property(pugi::xml_node owner, const char* name) {
    return owner.child("properties").find_child_by_attribute("property", "name", name);
}

// An absent property stays absent: pugixml ignores a value set on a null attribute.
void set_property(pugi::xml_node owner, const char* name, const char* value) {
    property(owner, name).attribute("value").set_value(value);
}

// Does not look for a property of the same name, so a second call with it adds a duplicate.
pugi::xml_node add_property(pugi::xml_node owner, const char* name, const char* value) {
    pugi::xml_node properties = owner.child("properties");
    if (!properties) {
        properties = owner.prepend_child("properties");
    }
    pugi::xml_node p = properties.append_child("property");
    p.append_attribute("name") = name;
    p.append_attribute("value") = value;
    return p;
}

MapDocument numbered_map(int width, int height) {
    MapDocument map;
    map.map_name.assign("Numbered");
    map.map_width = width;
    map.map_height = height;
    for (int col = 1; col <= width; ++col) {
        for (int row = 1; row <= height; ++row) {
            TMap& c = cell(map, col, row);
            // Unique while rows stay below 1000: cell (20, 15) gets ID 20015 and tile 155 % 100 =
            // 55. Tiles do repeat, as (1, 8) and (2, 1) both get 15.
            c.loc_id = col * 1000 + row;
            c.land_tile = (col * 7 + row) % 100;
            c.passable = 1;
            desc(map, col, row).assign("c" + std::to_string(col) + "," + std::to_string(row));
        }
    }
    return map;
}

pugi::xml_node layer_data(pugi::xml_node map) {
    return map.find_child_by_attribute("layer", "name", "land").child("data");
}

// The gids of the land layer, row by row.
std::vector<uint32_t> gids_of(pugi::xml_node map) {
    std::vector<uint32_t> gids;
    std::stringstream csv(layer_data(map).child_value());
    std::string item;
    while (std::getline(csv, item, ',')) {
        // stoul skips the line break before a number and stops at one after it, so rows may be
        // split over lines.
        gids.push_back(static_cast<uint32_t>(std::stoul(item)));
    }
    return gids;
}

void set_gids(pugi::xml_node map, const std::vector<uint32_t>& gids) {
    std::string csv = "\n";
    for (std::size_t i = 0; i < gids.size(); ++i) {
        // No comma after the last gid: gids_of would take the line break behind it for an item and
        // stoul would throw.
        csv += std::to_string(gids[i]) + (i + 1 < gids.size() ? "," : "\n");
    }
    layer_data(map).first_child().set_value(csv.c_str());
}

void set_base64(pugi::xml_node map, const std::string& packed, const char* compression) {
    pugi::xml_node data = layer_data(map);
    data.attribute("encoding").set_value("base64");
    if (compression != nullptr) {
        data.append_attribute("compression") = compression;
    }
    data.first_child().set_value(("\n   " + base64_text(packed) + "\n  ").c_str());
}

void set_xml_tiles(pugi::xml_node map, const std::vector<uint32_t>& gids) {
    pugi::xml_node data = layer_data(map);
    data.remove_attribute("encoding");
    // Drops the CSV text as well, which must not remain beside the tile elements.
    data.remove_children();
    for (const uint32_t gid : gids) {
        pugi::xml_node tile = data.append_child("tile");
        if (gid != 0) {
            tile.append_attribute("gid") = gid;
        }
    }
}

std::string gid_bytes(const std::vector<uint32_t>& gids) {
    std::string bytes;
    for (const uint32_t gid : gids) {
        for (int k = 0; k < 4; ++k) {
            // Low byte first whatever the host's byte order: gid 258 becomes 02 01 00 00.
            bytes += static_cast<char>(gid >> (8 * k));
        }
    }
    return bytes;
}

std::string packed_gids(const std::vector<uint32_t>& gids, const std::string& compression) {
    const std::string bytes = gid_bytes(gids);
    if (compression == "zstd") {
        std::string out(ZSTD_compressBound(bytes.size()), '\0');
        const std::size_t size =
            ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 3);
        // ZSTD_compress returns errors through the size itself, so it must be checked before the
        // resize.
        if (ZSTD_isError(size)) {
            throw std::runtime_error("ZSTD_compress failed");
        }
        out.resize(size);
        return out;
    }
    z_stream stream{};
    // Adding 16 makes zlib write a gzip header and trailer; any name but "zstd" and "gzip" gets
    // the zlib form.
    const int window_bits = compression == "gzip" ? 16 + MAX_WBITS : MAX_WBITS;
    if (deflateInit2(&stream, 9, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    // The one call with Z_FINISH must take all input; any other status means the output is
    // incomplete. The stream is released before the throw.
    if (status != Z_STREAM_END) {
        throw std::runtime_error("deflate failed");
    }
    return out;
}

std::string base64_text(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t bits = 0;
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        for (std::size_t k = 0; k < 3; ++k) {
            // The cast keeps bytes from 0x80 up from being sign-extended over the bits already
            // gathered.
            bits = bits << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            // n bytes fill n + 1 digits and "=" pads the rest: the single byte "M" (0x4D) gives 19
            // and 16, so "TQ==".
            out += k <= n ? digits[(bits >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return out;
}
