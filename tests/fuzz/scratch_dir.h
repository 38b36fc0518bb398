#pragma once
// A private directory for the files a fuzz target writes on every run: in memory (/dev/shm)
// where there is one, so that a run costs no disk writes, otherwise under /tmp.

#include "fuzz_check.h"

#include <cstdlib>
#include <string>

inline std::string make_scratch_dir(const std::string& name) {
    for (const char* parent : {"/dev/shm", "/tmp"}) {
        std::string pattern = std::string(parent) + "/" + name + ".XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) {
            return pattern;
        }
    }
    FUZZ_CHECK(false, "cannot make a directory for %s", name.c_str());
    return {};
}
