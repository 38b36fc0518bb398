#pragma once
// Where zmap's programs find each other and the shipped tile set: at places fixed relative
// to the directory of the running program. A build tree and an installed or unpacked copy each
// find their own files that way, and an installed program carries no path of the machine it
// was built on.

#include <string>

// The directory of the running executable, ending in '/'.
std::string executable_dir();

// `place` as seen from the directory `exe_dir`: itself when absolute, otherwise `exe_dir`
// followed by it.
std::string beside_executable(const std::string& exe_dir, const std::string& place);
