// Program entry: the application, the editor's windows, the event loop. The command line is
// nothing, or one map file, opened once the main window shows (see read_editor_arguments).
//
// MAPEDITOR_REFUSAL=TEXT makes the program show TEXT in the standard error box and end with
// status 1, without anything else: the launcher's way of showing why it refused to start the
// editor when no terminal would show its message. A variable, so no file name is ever taken
// for it.
//
// The window icon is set once the first frame has been painted, so it never delays start-up.
//
// For measurements only: MAPEDITOR_STARTUP_STATS=<launch time, ns since the epoch> prints
// "startup_ms N" to stderr when the first composed frame has been painted, and
// MAPEDITOR_TICK_STATS=1 prints "ticks_per_second N" when the program ends.

#include "ui/editor.h"
#include "ui/editor_application.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    const EditorArguments arguments = read_editor_arguments(argc, argv);
    if (!arguments.error.empty()) {
        std::fprintf(stderr, "MapEditor: %s\nUsage: MapEditor [MAP]\n", arguments.error.c_str());
        return 2;
    }
    EditorApplication app(argc, argv);
    if (const QByteArray refusal = qgetenv("MAPEDITOR_REFUSAL"); !refusal.isEmpty()) {
        QApplication::setWindowIcon(application_icon());
        show_in_message_box(nullptr, standard_error_box(refusal.toStdString()));
        return 1;
    }

    // The one document of the run: about 570 KB, all zero until start-up sets it up.
    const auto map = std::make_unique<MapDocument>();
    // config.ini beside the executable, the tile pictures under the working directory.
    Editor editor(*map, QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString(),
                  QFile::encodeName(QDir::currentPath()).toStdString());

    const QByteArray launch_ns = qgetenv("MAPEDITOR_STARTUP_STATS");
    if (!launch_ns.isEmpty()) {
        editor.mapper.on_first_frame([launch = launch_ns.toLongLong()] {
            const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::system_clock::now().time_since_epoch());
            std::fprintf(stderr, "startup_ms %.1f\n",
                         static_cast<double>(now.count() - launch) / 1e6);
        });
    }

    // The window icon once the first frame is on screen (the next turn of the event loop, after
    // the frame has gone to the window system): decoding its pictures and handing them over
    // would otherwise hold the first frame back. Every window of the program gets it then.
    editor.mapper.on_first_frame(
        [] { QTimer::singleShot(0, [] { QApplication::setWindowIcon(application_icon()); }); });

    editor.mapper.show();
    if (arguments.map) {
        editor.mapper.open_map_argument(*arguments.map);
    }
    QElapsedTimer running;
    running.start();
    const int status = QApplication::exec();
    if (qEnvironmentVariableIsSet("MAPEDITOR_TICK_STATS") && running.elapsed() > 0) {
        std::fprintf(stderr, "ticks_per_second %.1f\n",
                     static_cast<double>(editor.mapper.tick_count()) * 1000.0 /
                         static_cast<double>(running.elapsed()));
    }
    return status;
}
