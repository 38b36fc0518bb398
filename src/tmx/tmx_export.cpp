/*
 * Turns a map and the list of a tile set's pictures into two XML texts, the map and its tileset,
 * and writes them side by side. export_tmx checks the names and any tileset file in the way, has
 * tmx_files build both texts in memory, and only then replaces files. tmx_files reduces the
 * pictures to a set of tile numbers; that one set decides for each cell whether its tile goes into
 * the layer as a gid or into the cell's object as a property.
 */
#include "tmx/tmx_export.h"

#include "model/grid_geometry.h"
#include "system/file_texts.h"
#include "system/guarded_read.h"
#include "system/replace_file.h"
#include "tmx/tmx_format.h"

#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <system_error>

namespace {

// The highest tile id a layer can carry: gids keep their top four bits for flips and rotation.
constexpr int64_t kMaxGid = 0x0FFFFFFF;
// A gid is the tile number plus this, which leaves gid 0 free to mean an empty cell.
constexpr int kFirstGid = 1;
// As import reads a tileset file: a tileset of the tile set's pictures takes some kilobytes.
constexpr std::size_t kMaxTilesetBytes = 4u << 20;

// pugixml may hand over its output in several pieces, so write appends.
struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, std::size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
};

std::string xml_text(const pugi::xml_document& doc) {
    StringWriter writer;
    doc.save(writer, " ", pugi::format_indent, pugi::encoding_utf8);
    // `text` is a member and not a local variable, so without std::move the return would copy it.
    return std::move(writer.text);
}

// pugixml takes C strings here, so the views are copied into terminated ones. A zero byte would
// cut the value short; tmx_text_value escapes it beforehand. Without a `type` the attribute is
// left out, which TMX takes as string.
void add_property(pugi::xml_node properties, std::string_view name, std::string_view value,
                  const char* type = nullptr) {
    pugi::xml_node property = properties.append_child("property");
    property.append_attribute("name").set_value(std::string(name).c_str());
    if (type != nullptr) {
        property.append_attribute("type").set_value(type);
    }
    property.append_attribute("value").set_value(std::string(value).c_str());
}

std::string tileset_text(const std::vector<TilePicture>& pictures, const std::string& image_dir) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    // The largest width and the largest height are found separately: pictures of 52 x 60 and 80 x
    // 40 give 80 x 60. Starting at 1 keeps the size positive for an empty list.
    int width = 1;
    int height = 1;
    for (const TilePicture& p : pictures) {
        width = std::max(width, p.width);
        height = std::max(height, p.height);
    }
    pugi::xml_node tileset = doc.append_child("tileset");
    tileset.append_attribute("version") = "1.8";
    tileset.append_attribute("name") = "land";
    tileset.append_attribute("tilewidth") = width;
    tileset.append_attribute("tileheight") = height;
    tileset.append_attribute("tilecount") = static_cast<unsigned long long>(pictures.size());
    // columns 0 marks an image collection: one picture per tile.
    tileset.append_attribute("columns") = 0;
    pugi::xml_node grid = tileset.append_child("grid");
    grid.append_attribute("orientation") = "orthogonal";
    grid.append_attribute("width") = 1;
    grid.append_attribute("height") = 1;
    for (const TilePicture& p : pictures) {
        pugi::xml_node tile = tileset.append_child("tile");
        // The id is the picture's own number, not its place in the list, so gaps in the numbering
        // do not shift the gids that layer_csv derives from tile numbers.
        tile.append_attribute("id") = p.number;
        pugi::xml_node image = tile.append_child("image");
        image.append_attribute("width") = p.width;
        image.append_attribute("height") = p.height;
        // `image_dir` is joined without a separator, so it must be empty or end in '/': "../set/"
        // and number 5 give "../set/land/5.png".
        const std::string source = image_dir + "land/" + std::to_string(p.number) + ".png";
        image.append_attribute("source") = source.c_str();
    }
    return xml_text(doc);
}

// The gids of the used area, one line per row. A 2 x 2 map with the tiles 0, 7 and 3, 4, where 7
// has no picture, gives the lines "1,0," and "4,5".
std::string layer_csv(const MapDocument& map, const std::set<int32_t>& with_picture) {
    std::string csv = "\n";
    for (int row = 1; row <= map.map_height; ++row) {
        for (int col = 1; col <= map.map_width; ++col) {
            const int32_t tile = cell(map, col, row).land_tile;
            // The sum cannot overflow: tmx_files has refused numbers whose gid does not fit a
            // layer.
            csv += with_picture.contains(tile) ? std::to_string(kFirstGid + tile) : "0";
            // The list runs on across line ends, so a row's last cell has its comma too and only
            // the last cell of the map goes without.
            if (col < map.map_width || row < map.map_height) {
                csv += ',';
            }
        }
        csv += '\n';
    }
    return csv;
}

// Walks the cells in the same order as exported_property_value, so object id N belongs to the Nth
// digit there: on a map 3 cells wide, column 2 of row 2 gets id 5.
void add_locations(pugi::xml_node group, const MapDocument& map,
                   const std::set<int32_t>& with_picture) {
    add_property(group.append_child("properties"), kExportedProperty, exported_property_value(map));
    int id = 0;
    for (int row = 1; row <= map.map_height; ++row) {
        for (int col = 1; col <= map.map_width; ++col) {
            const TMap& c = cell(map, col, row);
            pugi::xml_node object = group.append_child("object");
            object.append_attribute("id") = ++id;
            // The object covers the cell where the unscrolled view draws it.
            const PixelPoint origin = cell_origin(col, row, ViewPosition{});
            object.append_attribute("x") = origin.x;
            object.append_attribute("y") = origin.y;
            object.append_attribute("width") = kCellPixels;
            object.append_attribute("height") = kCellPixels;
            // In name order, as Tiled keeps them.
            pugi::xml_node properties = object.append_child("properties");
            add_property(properties, kDescriptionProperty,
                         tmx_text_value(desc(map, col, row).view()));
            add_property(properties, kIdProperty, std::to_string(c.loc_id), "int");
            add_property(properties, kPassableProperty, std::to_string(c.passable), "int");
            add_property(properties, kReservedProperty, reserved_hex(c));
            // Only where the layer cannot show the tile: there is nothing else to edit.
            if (!with_picture.contains(c.land_tile)) {
                add_property(properties, kTileProperty, std::to_string(c.land_tile), "int");
            }
        }
    }
}

void add_map_properties(pugi::xml_node properties, const MapDocument& map) {
    add_property(properties, kNameProperty, tmx_text_value(map.map_name.view()));
    // With columns in the outer loop the names "outside CCC,RRR" come out in sorted order, after
    // "name".
    for (int col = 1; col <= kGridSize; ++col) {
        for (int row = 1; row <= kGridSize; ++row) {
            // Such a cell has neither a place in the layer nor an object, so what it holds would
            // be lost without this property.
            if (!in_used_area(map, col, row) && cell_holds_anything(map, col, row)) {
                add_property(properties, outside_property_name(col, row),
                             outside_property_value(cell(map, col, row), desc(map, col, row)));
            }
        }
    }
}

std::string map_text(const MapDocument& map, const std::set<int32_t>& with_picture,
                     const std::string& tsx_source) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    const int cells = map.map_width * map.map_height;
    pugi::xml_node root = doc.append_child("map");
    root.append_attribute("version") = "1.8";
    root.append_attribute("orientation") = "orthogonal";
    root.append_attribute("renderorder") = "right-down";
    root.append_attribute("width") = map.map_width;
    root.append_attribute("height") = map.map_height;
    root.append_attribute("tilewidth") = kCellPixels;
    root.append_attribute("tileheight") = kCellPixels;
    root.append_attribute("infinite") = 0;
    // The tile layer takes id 1 and the object group id 2; a further layer would have to raise
    // this.
    root.append_attribute("nextlayerid") = 3;
    // add_locations numbers its objects from 1 to `cells`, so a map of 3 x 2 has 7 as its next
    // free id.
    root.append_attribute("nextobjectid") = cells + 1;
    add_map_properties(root.append_child("properties"), map);

    pugi::xml_node tileset = root.append_child("tileset");
    tileset.append_attribute("firstgid") = kFirstGid;
    tileset.append_attribute("source") = tsx_source.c_str();

    pugi::xml_node layer = root.append_child("layer");
    layer.append_attribute("id") = 1;
    layer.append_attribute("name") = std::string(kLandLayer).c_str();
    layer.append_attribute("width") = map.map_width;
    layer.append_attribute("height") = map.map_height;
    pugi::xml_node data = layer.append_child("data");
    data.append_attribute("encoding") = "csv";
    data.append_child(pugi::node_pcdata).set_value(layer_csv(map, with_picture).c_str());

    pugi::xml_node group = root.append_child("objectgroup");
    group.append_attribute("id") = 2;
    group.append_attribute("name") = std::string(kLocationsLayer).c_str();
    add_locations(group, map, with_picture);
    return xml_text(doc);
}

std::string file_name_of(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// The way from the directory of `from_file` to `to_dir`, ending in '/', or `to_dir` itself
// where no relative way is found.
std::string relative_dir(const std::string& from_file, const std::string& to_dir) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path from = fs::absolute(fs::path(from_file), error).parent_path();
    const fs::path to = fs::absolute(fs::path(to_dir), error);
    // A tileset file in /maps/out and the directory /sets/a/ end up as "../../sets/a/". The way is
    // empty where the two share no root, as on two drives.
    fs::path way = error ? fs::path() : fs::relative(to, from, error);
    if (error || way.empty()) {
        way = to_dir;
    }
    std::string text = way.lexically_normal().generic_string();
    // The tileset file lies in the tile set's own directory: with an empty text the image sources
    // start at "land/".
    if (text == ".") {
        return "";
    }
    if (!text.empty() && text.back() != '/') {
        text += '/';
    }
    return text;
}

} // namespace

TmxFiles tmx_files(const MapDocument& map, const std::vector<TilePicture>& pictures,
                   const std::string& tsx_source, const std::string& image_dir) {
    std::set<int32_t> with_picture;
    for (const TilePicture& p : pictures) {
        // With a first gid of 1 the highest number allowed is 0x0FFFFFFE. The sum is taken in 64
        // bits, since the highest int32_t plus 1 would overflow.
        if (p.number < 0 || p.number + int64_t{kFirstGid} > kMaxGid) {
            throw std::invalid_argument("tile " + std::to_string(p.number) +
                                        " cannot be a tile of a TMX layer");
        }
        with_picture.insert(p.number);
    }
    return {map_text(map, with_picture, tsx_source), tileset_text(pictures, image_dir)};
}

// "maps/a.tmx" gives "maps/land.tsx" and "a.tmx" gives "land.tsx". All maps exported into one
// folder share this file, which is why export_tmx calls check_replaceable before writing it.
std::string tsx_path_for(const std::string& tmx_path) {
    const std::string::size_type slash = tmx_path.rfind('/');
    return (slash == std::string::npos ? "" : tmx_path.substr(0, slash + 1)) +
           std::string(kTilesetFileName);
}

namespace {

// The folder of the file that `source` names, `source` taken relative to the folder of
// `from_file`: as the file system finds it, links followed where they are there.
std::filesystem::path folder_named(const std::string& from_file, std::string_view source) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path base = fs::absolute(fs::path(from_file), error).parent_path();
    // An absolute `source` replaces `base` in this join, as the path operator defines it.
    const fs::path file = (base / fs::path(std::string(source))).lexically_normal();
    const fs::path folder = fs::weakly_canonical(file.parent_path(), error);
    // Where the file system reports an error, the folder stands as it is spelled.
    return error ? file.parent_path() : folder;
}

// A tileset file already at `tsx_path` is replaced only when it is the tileset of this tile
// set: every picture it names lies in the tile set's land/. Another tile set's tileset, or a
// file that is none, is used by other maps of that folder, which would show other pictures.
void check_replaceable(const std::string& tsx_path, const std::string& tile_dir) {
    std::error_code error;
    if (!std::filesystem::exists(tsx_path, error)) {
        return;
    }
    // One byte more than the limit is asked for, so that `size` can tell a file of exactly 4 MiB
    // from a larger one.
    const GuardedRead file = read_regular_file(tsx_path, kMaxTilesetBytes + 1);
    if (!file.ok()) {
        throw std::runtime_error(cannot_open_text(tsx_path, file.reason));
    }
    pugi::xml_document doc;
    // The size is tested first, so a file that is too large is not parsed; `doc` then stays empty
    // and the loop below finds no tiles.
    const bool parsed =
        file.size <= kMaxTilesetBytes &&
        doc.load_buffer(file.data.get(), file.size, pugi::parse_default, pugi::encoding_utf8);
    const pugi::xml_node tileset = doc.child("tileset");
    bool ours = parsed && tileset;
    // The "x" is a placeholder for a file in land/. Sending the folder through folder_named
    // resolves it just as the pictures' folders are resolved, so the two sides can be compared.
    const std::filesystem::path land = folder_named(tile_dir + "land/x", "x");
    for (const pugi::xml_node tile : tileset.children("tile")) {
        const std::string_view source = tile.child("image").attribute("source").value();
        // One picture elsewhere is enough to refuse the file. A tile without an image or source
        // yields an empty text and counts as foreign too. For a tileset in /maps and the tile set
        // /sets/a/, "../sets/a/land/5.png" passes and "../sets/b/land/5.png" does not.
        ours = ours && !source.empty() && folder_named(tsx_path, source) == land;
    }
    if (!ours) {
        throw std::runtime_error("\"" + tsx_path + "\" is not the tileset of the tile set \"" +
                                 tile_dir + "\" and other maps may use it: export into " +
                                 "another folder, or remove it");
    }
}

} // namespace

void export_tmx(const MapDocument& map, const std::vector<TilePicture>& pictures,
                const std::string& tile_dir, const std::string& tmx_path) {
    // A name that is nothing but the extension, such as "maps/.tmx", is refused as well.
    if (!tmx_path.ends_with(".tmx") || file_name_of(tmx_path) == ".tmx") {
        throw std::runtime_error("\"" + tmx_path +
                                 "\" does not end in .tmx: tmx export writes a TMX map" +
                                 (tmx_path.ends_with(".tmj") || tmx_path.ends_with(".json")
                                      ? ", which Tiled can save as JSON (File > Save As)"
                                      : ""));
    }
    const std::string tsx_path = tsx_path_for(tmx_path);
    // This has to come before the first replace_file, which would already have put the new tileset
    // over the old one.
    check_replaceable(tsx_path, tile_dir);
    // The map names the tileset by its bare file name, as both lie in one folder, while the images
    // are named from that folder. A tile number that tmx_files refuses throws here, with both
    // files still untouched.
    const TmxFiles files =
        tmx_files(map, pictures, file_name_of(tsx_path), relative_dir(tsx_path, tile_dir));
    // The tileset first: a map file is never left naming a tileset file that is not there.
    replace_file(tsx_path, files.tsx, WriteFailureText::path_and_reason);
    replace_file(tmx_path, files.tmx, WriteFailureText::path_and_reason);
}
