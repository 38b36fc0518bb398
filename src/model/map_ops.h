#pragma once
// Document-wide operations: default descriptions, numbering of location IDs, the "Start!"
// command and the start-up state.

#include "model/document.h"

#include <optional>
#include <string>
#include <string_view>

// A refusal of the program's own, shown in an "Error!" box: the text, or nothing when the
// command went ahead.
using Refusal = std::optional<std::string>;

inline constexpr std::string_view kDefaultDescription = "Wilderness";
inline constexpr std::string_view kStartRefusal = "ID tiles must be more than 0!";

// Every cell of the used area whose tile is neither water nor the barrier tile gets the
// default description.
void full_desc(MapDocument& map);

// Numbers the used area row by row from the start value typed in `start_text`: water gets ID 0
// and loses its description, every other cell gets the next number. Numbers past INT32_MAX wrap
// to INT32_MIN. Throws the conversion error, before anything changes, for a text that is no
// whole number.
void calculate_id(MapDocument& map, std::string_view start_text);

// The "Start!" command: refuses a start value of 0 or less, otherwise runs calculate_id.
// Throws the conversion error as calculate_id does.
Refusal calc_click(MapDocument& map, std::string_view start_text);

// The state at start-up: the 10 x 10 desert map "Untitled", described and numbered from 1.
// Expects the all-zero document of a program that has just started.
void set_startup_map(MapDocument& map);
