// zmap-db: zmap's database commands ("zmap db push", "zmap db diff"), the only part of zmap that
// links MariaDB Connector/C. zmap runs it with the same command line.

#include "zmap/commands.h"
#include "zmap/db_run.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    Backends backends;
    backends.db = run_db;
    return zmap_main(std::vector<std::string>(argv + 1, argv + argc), backends, std::cout,
                     std::cerr);
}
