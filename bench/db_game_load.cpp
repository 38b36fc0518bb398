// A game's load on its database, for bench/measure_db_push.sh: WORKERS sessions, each running
// RATE transactions a second of a player's move, an item's drop and a second move
//
//   START TRANSACTION; UPDATE players SET loc = A WHERE n = P;
//   UPDATE items SET place = B WHERE n = I; UPDATE players SET loc = C WHERE n = P; COMMIT
//
// at locations drawn from the table `zandrel_locations` (each foreign-key check takes a shared
// lock on one of its rows), until the file STOP exists. Prints how many transactions ran, how
// many ended as a deadlock's victim (1213), in a lock wait timeout (1205) or otherwise, and
// how long the longest took.
//
//   db_game_load SOCKET DATABASE WORKERS RATE STOP

#include <mysql.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

struct Counts {
    std::atomic<long> transactions{0}, deadlocks{0}, timeouts{0}, other{0};
    std::atomic<long> longest_us{0}; // the longest transaction, from its start to its end
};

bool run(MYSQL* mysql, const std::string& sql) {
    if (mysql_real_query(mysql, sql.data(), sql.size()) != 0) {
        return false;
    }
    if (MYSQL_RES* result = mysql_store_result(mysql)) {
        mysql_free_result(result);
    }
    return true;
}

MYSQL* connect(const char* socket, const char* database) {
    MYSQL* mysql = mysql_init(nullptr);
    if (mysql_real_connect(mysql, nullptr, "root", nullptr, database, 0, socket, 0) == nullptr) {
        std::fprintf(stderr, "db_game_load: %s\n", mysql_error(mysql));
        std::exit(2);
    }
    return mysql;
}

std::vector<int> location_ids(MYSQL* mysql) {
    std::vector<int> ids;
    const std::string sql = "SELECT id FROM zandrel_locations";
    if (mysql_real_query(mysql, sql.data(), sql.size()) != 0) {
        return ids;
    }
    MYSQL_RES* result = mysql_store_result(mysql);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        ids.push_back(std::stoi(row[0]));
    }
    mysql_free_result(result);
    return ids;
}

void worker(const char* socket, const char* database, int rate, const std::string& stop,
            const std::vector<int>& ids, long players, long items, unsigned seed, Counts& counts) {
    MYSQL* mysql = connect(socket, database);
    std::mt19937 random(seed);
    const auto id = [&] { return std::to_string(ids[random() % ids.size()]); };
    const auto period = std::chrono::microseconds(1000000 / rate);
    auto next = std::chrono::steady_clock::now();
    while (::access(stop.c_str(), F_OK) != 0) {
        const std::string player = std::to_string(1 + random() % players);
        const std::string item = std::to_string(1 + random() % items);
        const auto start = std::chrono::steady_clock::now();
        const bool done = run(mysql, "START TRANSACTION") &&
                          run(mysql, "UPDATE players SET loc = " + id() + " WHERE n = " + player) &&
                          run(mysql, "UPDATE items SET place = " + id() + " WHERE n = " + item) &&
                          run(mysql, "UPDATE players SET loc = " + id() + " WHERE n = " + player) &&
                          run(mysql, "COMMIT");
        const long took = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
        for (long longest = counts.longest_us.load();
             took > longest && !counts.longest_us.compare_exchange_weak(longest, took);) {
        }
        ++counts.transactions;
        if (!done) {
            const unsigned error = mysql_errno(mysql);
            (error == 1213 ? counts.deadlocks : error == 1205 ? counts.timeouts : counts.other)++;
            if (error != 1213 && error != 1205) {
                std::fprintf(stderr, "db_game_load: %s (error %u)\n", mysql_error(mysql), error);
            }
            run(mysql, "ROLLBACK");
        }
        next += period;
        std::this_thread::sleep_until(next);
    }
    mysql_close(mysql);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: db_game_load SOCKET DATABASE WORKERS RATE STOP\n");
        return 2;
    }
    const char* socket = argv[1];
    const char* database = argv[2];
    const int workers = std::stoi(argv[3]);
    const int rate = std::stoi(argv[4]);
    const std::string stop = argv[5];
    MYSQL* mysql = connect(socket, database);
    const std::vector<int> ids = location_ids(mysql);
    const auto count = [mysql](const char* sql) {
        mysql_real_query(mysql, sql, std::char_traits<char>::length(sql));
        MYSQL_RES* result = mysql_store_result(mysql);
        const long n = std::stol(mysql_fetch_row(result)[0]);
        mysql_free_result(result);
        return n;
    };
    const long players = count("SELECT COUNT(*) FROM players");
    const long items = count("SELECT COUNT(*) FROM items");
    mysql_close(mysql);
    if (ids.empty() || players == 0 || items == 0) {
        std::fprintf(stderr, "db_game_load: no locations, players or items\n");
        return 2;
    }
    Counts counts;
    std::vector<std::thread> threads;
    for (int k = 0; k < workers; ++k) {
        threads.emplace_back(worker, socket, database, rate, stop, std::cref(ids), players, items,
                             1234u + k, std::ref(counts));
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::printf("transactions %ld deadlock-victims %ld lock-wait-timeouts %ld other-errors %ld "
                "longest-ms %.1f\n",
                counts.transactions.load(), counts.deadlocks.load(), counts.timeouts.load(),
                counts.other.load(), counts.longest_us.load() / 1000.0);
    return 0;
}
