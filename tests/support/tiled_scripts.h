#pragma once
// Steps of a designer's work in Tiled, written for Tiled's scripting API, that more than one
// test drives.

#include <string>

// A script of Tiled's, run as an extension when Tiled starts: `body` edits and saves maps, and
// then "saved", or "error: " and the error thrown, is written to the file `marker_path`. The
// body may call mark(text), layerNamed(map, name) (or null), save(map) (File > Save, throwing
// when the map stays modified) and the functions of `helpers`.
std::string tiled_session_script(const std::string& marker_path, const std::string& body,
                                 const std::string& helpers = "");

// How a designer copies a region between two open maps: in `from`, the tiles of `area` in
// "land" and then the objects on it in "locations", each with Edit > Copy and, in `to`,
// Edit > Paste in Place into the layer of the same name. The script that runs them defines
// `from`, `to` and `area` (a Qt.rect of cells) and layerNamed(map, name); `picked` holds the
// objects copied afterwards. With `replace_objects` the objects of `to` on the area are
// deleted before the paste, as a designer does where the target's cells hold locations too.
std::string tiled_copy_region_steps(bool replace_objects);
