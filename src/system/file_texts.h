#pragma once
// The two messages of a file that cannot be used, in the one wording every reader and writer
// shows.

#include <string>
#include <string_view>

// "Cannot open file "NAME". REASON"
std::string cannot_open_text(std::string_view name, std::string_view reason);

// "Cannot create file "NAME". REASON"
std::string cannot_create_text(std::string_view name, std::string_view reason);
