#pragma once
// Where zmap finds its tile set (config.ini and land/) when none is named.

#include <string>

// The directory of the running executable, ending in '/'.
std::string executable_dir();

// The shipped tile set as the build made it, compiled in.
std::string built_tile_dir();

// `exe_dir` when it holds a config.ini (an installed zmap beside its editor), otherwise the
// shipped tile set of the build. Ends in '/'.
std::string default_tile_dir(const std::string& exe_dir);
