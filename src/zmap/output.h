#pragma once
// The end of every command that prints: what it wrote must have reached its output.

#include <iosfwd>

// Writes what `out` holds so far; throws std::runtime_error ("Stream write error") when the
// output fails, so that a full disk or a closed pipe is an error, not a silent cut.
void flush_output(std::ostream& out);
