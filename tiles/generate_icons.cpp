// Writes the program's icon at each size given as DIR/SIZExSIZE/apps/NAME.png, the layout of
// the hicolor icon theme. The output is the same bytes on every run.
#include "icon.h"

#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: generate_icons OUTPUT_DIR NAME SIZE...\n");
        return 2;
    }
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "generate_icons: size %s is not from 16 to 1024\n", argv[i]);
            return 2;
        }
        const std::string side = std::to_string(size);
        const std::filesystem::path dir =
            std::filesystem::path(argv[1]) / (side + "x" + side) / "apps";
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        const std::filesystem::path path = dir / (std::string(argv[2]) + ".png");
        if (error || !draw_icon(size).save(QString::fromStdString(path.string()), "PNG")) {
            std::fprintf(stderr, "generate_icons: Cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
