#pragma once
// Names of files inside a directory given as text.

#include <string>
#include <string_view>

// `dir` with a '/' at its end ("" becomes "/").
std::string with_slash(std::string dir);

// `name` inside `dir`: "dir/name", or `name` alone when `dir` is "" (the working directory).
std::string path_in(std::string_view dir, std::string_view name);
