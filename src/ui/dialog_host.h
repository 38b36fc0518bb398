#pragma once
// What the dialogs may reach of the editor: the document, the start value of the numbering,
// the command boundary with its message boxes, and the main window they stay above. The main
// window implements it; the dialogs see nothing else of it.

#include "model/document.h"

#include <functional>
#include <string>
#include <string_view>

class QWidget;

class DialogHost {
public:
    virtual MapDocument& document() = 0;

    // The text of the box "Begin recalculate from" (calc_id), UTF-8.
    virtual std::string start_id_text() const = 0;

    // The map's size has changed: the view's scroll ranges follow. Throws "Scrollbar property
    // out of range" for a size below the view's.
    virtual void map_size_changed() = 0;

    // Runs one command; an error it throws ends it and is shown in the standard error box over
    // `box_parent`.
    virtual void run_command(QWidget* box_parent, const std::function<void()>& command) = 0;
    // Shows one of the program's own refusals ("Error!") over `box_parent`.
    virtual void show_refusal(QWidget* box_parent, std::string_view text) = 0;

    // The main window, which a dialog stays above.
    virtual QWidget& main_window() = 0;

protected:
    ~DialogHost() = default;
};
