/*
 * Links the Tiled extension into a user's Tiled folder, and turns a world of regions into the JSON
 * of a Tiled world file. Setup works out the link's place and the extension's folder, then decides
 * from what lstat finds at that place whether to stop, refuse or swap in a new link. The world
 * export checks its output name, reads the world, checks the output again against the regions'
 * maps, and builds the whole text in memory before the file is replaced. Failures are thrown, so a
 * normal return means kDone.
 */
#include "zmap/tiled_commands.h"

#include "model/document.h"
#include "model/text_forms.h"
#include "system/replace_file.h"
#include "system/same_file.h"
#include "world/world_file.h"
#include "zmap/exit_status.h"
#include "zmap/map_input.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

const char kTiledSetupHelp[] =
    "Usage: zmap tiled setup [--remove]\n"
    "\n"
    "Makes MapEditor's extension for Tiled (1.8 or later) one of your extensions, so\n"
    "that Tiled opens and saves .map files itself: it links mapeditor in Tiled's\n"
    "folder of a user's extensions, $XDG_CONFIG_HOME/tiled/extensions (by default\n"
    "~/.config/tiled/extensions), to the extension installed with this zmap, so an\n"
    "upgrade reaches it. Run again, it keeps the link, or points it at this zmap's\n"
    "extension; anything else of that name is left alone and refused. Tiled loads\n"
    "the extension when it starts.\n"
    "\n"
    "  --remove  remove the link again; no link there is no error\n";

const char kWorldTiledHelp[] =
    "Usage: zmap world tiled WORLD OUT.world\n"
    "\n"
    "Writes the regions of the world file WORLD as Tiled's world file OUT.world: each\n"
    "region's map at its place (\"at\" times 52 pixels) with the size of its used\n"
    "area, named relative to OUT.world. In Tiled, Map > Load World shows them side by\n"
    "side, and with the extension of 'zmap tiled setup' each one is edited and saved\n"
    "to its own .map. OUT.world must end in .world and be no file of the world; one\n"
    "that is there is replaced.\n";

namespace {

// Used for the link itself and, with a dot before it and the process id after it, for its
// temporary name: ".mapeditor.new.4711" in process 4711.
constexpr char kLinkName[] = "mapeditor";

// Takes the error number as a value, so that a caller can save errno before a cleanup call
// overwrites it.
std::string system_reason(int error) {
    return std::strerror(error);
}

// lstat looks at the name itself, so a link whose target is gone still counts as a link. Any
// failure, such as a missing path, gives false.
bool is_symlink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// True for a dangling link too, which a check that follows links would report as absent.
bool exists_at_all(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The text stored in the link, not resolved further, or an empty string when it cannot be read.
std::string link_target(const std::string& path) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    return error ? std::string() : target.string();
}

// The extension's folder as an absolute, normal path, checked to hold the extension.
std::string extension_folder(const std::string& dir) {
    // weakly_canonical resolves symbolic links in the part of the path that exists and accepts a
    // missing tail. If it fails, a purely textual form is used and the check for mapeditor.js
    // decides.
    std::error_code error;
    std::filesystem::path path = std::filesystem::weakly_canonical(dir, error);
    if (error) {
        path = std::filesystem::absolute(dir).lexically_normal();
    }
    std::string text = path.string();
    // Setup compares this text with the target stored in the link, so trailing slashes must go.
    // The size test keeps a lone "/".
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    struct stat st {};
    // stat follows links, so a linked mapeditor.js counts, while a folder of that name does not.
    if (::stat((text + "/mapeditor.js").c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw std::runtime_error("the Tiled extension is missing: \"" + text +
                                 "/mapeditor.js\" (is this zmap installed whole?)");
    }
    return text;
}

// Missing parents are created too, and folders already there are no error, so setup can call it
// without looking first.
void make_folders(const std::filesystem::path& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        throw std::runtime_error("Cannot create folder \"" + dir.string() + "\". " +
                                 error.message());
    }
}

} // namespace

// Both variables count only when they start with '/', so the result is absolute and does not
// depend on the current directory.
std::string tiled_extensions_dir() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        return std::string(config) + "/tiled/extensions";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        throw std::runtime_error("neither XDG_CONFIG_HOME nor HOME names a folder, so Tiled's "
                                 "folder of extensions is unknown");
    }
    return std::string(home) + "/.config/tiled/extensions";
}

// What is at the link's name decides: a link with the right target is kept, another link is
// replaced, anything else is refused untouched. Removal returns before the extension is looked
// for, so it works even when the extension's folder is gone.
int run_tiled_setup(std::ostream& out, const ParsedArgs& args, const std::string& extension_dir) {
    const std::string dir = tiled_extensions_dir();
    const std::string link = dir + "/" + kLinkName;
    if (args.has_flag("--remove")) {
        if (!exists_at_all(link)) {
            out << "no link " << link << " to remove\n";
            return kDone;
        }
        // The link's target is not compared here: a symbolic link of this name is removed wherever
        // it points.
        if (!is_symlink(link)) {
            throw std::runtime_error("\"" + link +
                                     "\" is no link, so it is not MapEditor's: " + "left alone");
        }
        // unlink takes away the link and leaves the folder it points to as it is.
        if (::unlink(link.c_str()) != 0) {
            throw std::runtime_error("Cannot remove \"" + link + "\". " + system_reason(errno));
        }
        out << "removed " << link << "\n";
        return kDone;
    }

    // Throws when mapeditor.js is not there, before a folder or link is made, so that failure
    // changes nothing on disk.
    const std::string target = extension_folder(extension_dir);
    // A comparison of text: a link that reaches the same folder by another spelling, such as a
    // relative path, does not match and is rewritten below.
    if (is_symlink(link) && link_target(link) == target) {
        out << link << " -> " << target << " (already set up)\n";
        return kDone;
    }
    // Needed because rename would silently replace a plain file of this name.
    if (exists_at_all(link) && !is_symlink(link)) {
        throw std::runtime_error("\"" + link + "\" is there and is no link: left alone (move it " +
                                 "away and run 'zmap tiled setup' again)");
    }
    make_folders(dir);
    // A new link beside the old name, renamed over it: the name is never missing or half made.
    const std::string fresh = dir + "/." + kLinkName + ".new." + std::to_string(::getpid());
    ::unlink(fresh.c_str());
    // symlink fails when the name exists, hence the unlink before it, which clears a leftover of
    // an earlier run that had the same process id.
    if (::symlink(target.c_str(), fresh.c_str()) != 0) {
        throw std::runtime_error("Cannot create link \"" + link + "\". " + system_reason(errno));
    }
    if (::rename(fresh.c_str(), link.c_str()) != 0) {
        // Saved first, because the unlink that follows may overwrite errno.
        const int error = errno;
        ::unlink(fresh.c_str());
        throw std::runtime_error("Cannot create link \"" + link + "\". " + system_reason(error));
    }
    out << link << " -> " << target << "\n";
    return kDone;
}

// Loads each region's map only for its size. An exception from any of them leaves before the
// output is written, so an existing OUT.world stays as it was.
int run_world_tiled(std::ostream& err, const ParsedArgs& args) {
    const std::string& world_path = args.positional[0];
    const std::string& out_path = args.positional[1];
    // ".world" is six characters, so a size of 6 means a name that is nothing but the ending. The
    // last test catches the same inside a folder, as in "maps/.world".
    if (!out_path.ends_with(".world") || out_path.size() == 6 || out_path.ends_with("/.world")) {
        throw std::invalid_argument("\"" + out_path + "\": Tiled's world file must end in .world");
    }
    // The maps' paths are known only once the world is read, so they need a second check below.
    refuse_output_over_input(out_path, {world_path});
    const World world = read_world_file(world_path);
    std::vector<std::string> maps_read;
    for (const WorldRegion& region : world.regions) {
        maps_read.push_back(region.map_path);
    }
    refuse_output_over_input(out_path, maps_read);
    const std::filesystem::path out_dir =
        std::filesystem::absolute(out_path).lexically_normal().parent_path();
    std::string maps;
    for (const WorldRegion& region : world.regions) {
        const auto map = load_world_map(err, args, region.map_path);
        // lexically_relative compares path text only, so both sides are made absolute and normal
        // first. With the output in /w/out, the map /w/maps/a.map becomes "../maps/a.map".
        const std::string name = std::filesystem::absolute(region.map_path)
                                     .lexically_normal()
                                     .lexically_relative(out_dir);
        // A region at column 100 whose map is 20 wide gets x 5200 and width 1040. Widening to 64
        // bits before the multiplication keeps the product from overflowing int.
        maps += std::string(maps.empty() ? "" : ",\n") + "        {\n" +
                "            \"fileName\": " + json_string(name) + ",\n" +
                "            \"height\": " + std::to_string(int64_t{map->map_height} * 52) + ",\n" +
                "            \"width\": " + std::to_string(int64_t{map->map_width} * 52) + ",\n" +
                "            \"x\": " + std::to_string(int64_t{region.at_col} * 52) + ",\n" +
                "            \"y\": " + std::to_string(int64_t{region.at_row} * 52) + "\n        }";
    }
    const std::string json = "{\n    \"maps\": [\n" + maps +
                             "\n    ],\n    \"onlyShowAdjacentMaps\": false,\n"
                             "    \"type\": \"world\"\n}\n";
    replace_file(out_path, json, WriteFailureText::path_and_reason);
    return kDone;
}
