#pragma once
// The help that belongs to no one command: the overview of "zmap --help" and what "zmap help"
// prints.

#include <string>
#include <vector>

extern const char kOverview[];

// What "zmap help WORDS" prints: the overview, the help of the command that WORDS name (the
// first word alone where that is the command, as "db push" is "db"), the usage lines of a
// group's commands, or its own help ("help --help", "help help"). Throws
// std::invalid_argument for words that name none.
std::string help_text(const std::vector<std::string>& words);
