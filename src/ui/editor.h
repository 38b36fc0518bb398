#pragma once
// The editor's four windows, created in the program's order: the main window, whose creation
// runs the start-up sequence, then the about box, the new-map dialog and the map-options
// dialog, all hidden.

#include "ui/About_F.h"
#include "ui/MainForm.h"
#include "ui/MapOptions_F.h"
#include "ui/NewMap_F.h"

struct Editor {
    // `map` is the program's one document, all zero until start-up; it outlives the editor.
    // config.ini is read from `exe_dir`, the tile pictures from land/ under `tile_dir`.
    Editor(MapDocument& map, const std::string& exe_dir, const std::string& tile_dir,
           MessagePresenter present = show_in_message_box)
        : mapper(map, exe_dir, tile_dir, std::move(present)), about(mapper), new_map(mapper),
          map_options(mapper) {
        mapper.attach_dialogs(about, new_map, map_options);
    }

    Tmapper mapper;
    Tabout about;
    TNewMap new_map;
    TMapOptions map_options;
};
