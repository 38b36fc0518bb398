#pragma once
// Whether two names reach one file, and the refusal every writing command makes of an output
// that is one of its inputs: writing it would destroy what the command reads.

#include <string>
#include <vector>

// True when `a` and `b` name the same file however they are spelled: by another path, through
// a symbolic link or as another hard link. Where both exist the device and inode decide; where
// one does not (an output not written yet), the two paths once every part that exists is
// resolved, so a new file in a directory reached by two names is one file too. Throws nothing.
bool same_file(const std::string& a, const std::string& b);

// Throws std::invalid_argument "output OUTPUT is the same file as input INPUT: name another
// output" for the first of `inputs` that same_file finds to be `output`. A command that writes
// calls it with each of its outputs and every file it reads, before it writes anything.
void refuse_output_over_input(const std::string& output, const std::vector<std::string>& inputs);
