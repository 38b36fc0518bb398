// zmap: the editor's map operations on the command line. This program carries no Qt, so that
// its commands start as fast as a plain process; those that draw or read pictures (render,
// check, tmx export, diff --png) run in zmap-qt, which takes the same command line, and so do the
// database commands in zmap-db, the one that links MariaDB Connector/C.

#include "system/paths.h"
#include "zmap/commands.h"
#include "zmap/exit_status.h"
#include "zmap/program_paths.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

// The directory of the programs that zmap hands commands to, relative to this program's
// directory: empty in the build tree, where they lie beside it; the private directory of the
// installation once installed.
#ifndef ZMAP_HELPER_DIR
#error "ZMAP_HELPER_DIR names the directory of zmap-qt and zmap-db"
#endif

// The folder of the Tiled extension, relative to this program's directory or absolute.
#ifndef ZMAP_TILED_DIR
#error "ZMAP_TILED_DIR names the folder of the Tiled extension"
#endif

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const Program program = program_for(args);
    if (program != Program::Zmap) {
        const std::string helper =
            with_slash(beside_executable(executable_dir(), ZMAP_HELPER_DIR)) +
            (program == Program::ZmapQt ? "zmap-qt" : "zmap-db");
        ::execv(helper.c_str(), argv);
        std::cerr << "zmap: cannot run \"" << helper << "\": " << std::strerror(errno) << '\n';
        return kFailed;
    }
    Backends backends;
    backends.tiled_extension_dir = beside_executable(executable_dir(), ZMAP_TILED_DIR);
    return zmap_main(args, backends, std::cout, std::cerr);
}
