/*
 * Builds JavaScript text for Tiled by joining raw string pieces; nothing runs here. The copy steps
 * are meant to go into a session script's body, where layerNamed is defined and a thrown error
 * reaches the marker file.
 */
#include "support/tiled_scripts.h"

// `marker_path` goes into a quoted JavaScript string as it is, so it must hold no quote or
// backslash. `helpers` stands outside the try block, `body` inside it.
std::string tiled_session_script(const std::string& marker_path, const std::string& body,
                                 const std::string& helpers) {
    return R"(
function mark(text) {
    var file = new TextFile(")" +
           marker_path + R"(", TextFile.WriteOnly);
    file.write(text);
    file.commit();
}
function layerNamed(map, name) {
    for (var i = 0; i < map.layerCount; ++i) {
        if (map.layerAt(i).name == name) return map.layerAt(i);
    }
    return null;
}
function save(map) {
    tiled.activeAsset = map;
    tiled.trigger("Save");
    if (map.modified) throw "not saved";
}
)" + helpers +
           R"(
try {
)" + body + R"(
    mark("saved");
} catch (error) {
    mark("error: " + error);
}
)";
}

// Object positions are pixels and cells are 52 wide, so x = 104 gives column 2. The area's far
// edges are exclusive.
std::string tiled_copy_region_steps(bool replace_objects) {
    std::string steps = R"(
    function inArea(o) {
        var col = o.x / 52, row = o.y / 52;
        return col >= area.x && col < area.x + area.width && row >= area.y &&
               row < area.y + area.height;
    }
    tiled.activeAsset = from;
    from.currentLayer = layerNamed(from, "land");
    from.selectedLayers = [from.currentLayer];
    from.selectedArea.set(area);
    tiled.trigger("Copy");
    tiled.activeAsset = to;
    to.currentLayer = layerNamed(to, "land");
    to.selectedLayers = [to.currentLayer];
    tiled.trigger("PasteInPlace");

    tiled.activeAsset = from;
    var locations = layerNamed(from, "locations"), picked = [];
    for (var k = 0; k < locations.objectCount; ++k) {
        if (inArea(locations.objectAt(k))) picked.push(locations.objectAt(k));
    }
    from.currentLayer = locations;
    from.selectedLayers = [locations];
    from.selectedArea.set(Qt.rect(0, 0, 0, 0));
    from.selectedObjects = picked;
    tiled.trigger("Copy");
    tiled.activeAsset = to;
    var target = layerNamed(to, "locations");
)";
    // Objects are gathered first and removed together, so the index loop never walks a shrinking
    // list.
    if (replace_objects) {
        steps += R"(    var old = [];
    for (var k = 0; k < target.objectCount; ++k) {
        if (inArea(target.objectAt(k))) old.push(target.objectAt(k));
    }
    to.removeObjects(old);
)";
    }
    // The target layer is made current just before the paste, which goes into the current layer.
    steps += R"(    to.currentLayer = target;
    to.selectedLayers = [target];
    tiled.trigger("PasteInPlace");
)";
    return steps;
}
