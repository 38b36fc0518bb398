/*
 * Flushes, then tests the stream's state, which also reveals an earlier failed write.
 */
#include "zmap/output.h"

#include <ostream>
#include <stdexcept>

void flush_output(std::ostream& out) {
    out.flush();
    if (!out) {
        throw std::runtime_error("Stream write error");
    }
}
