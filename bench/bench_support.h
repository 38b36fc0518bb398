#pragma once
// What the file-writing benchmarks share: the directory they write in, and the timed loops of
// a writer and of its floor (one fwrite, fflush and fsync of the same bytes to a new file).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include <unistd.h>

namespace bench_support {

// $BENCH_DIR, or a directory of our own that is removed when the program ends.
class BenchDir {
public:
    BenchDir() {
        if (const char* given = std::getenv("BENCH_DIR")) {
            m_path = given;
            return;
        }
        m_path = std::filesystem::temp_directory_path() / "mapeditor-bench-XXXXXX";
        if (::mkdtemp(m_path.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_owned = true;
    }
    ~BenchDir() {
        if (m_owned) {
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    bool m_owned = false;
};

inline const std::string& bench_dir() {
    static const BenchDir dir;
    return dir.path();
}

// Times `write()`, which writes `size` bytes to `path`. With `replace` the file of the previous
// round is replaced, as when a map is saved again; disposing of the old file then costs about
// as much as writing the new one. Without, a new file each time, like the floor, which removes
// its file outside the timed part.
template <typename Write>
void run_writes(benchmark::State& state, const std::string& path, bool replace, std::size_t size,
                Write&& write) {
    for (auto _ : state) {
        write();
        if (!replace) {
            state.PauseTiming();
            std::filesystem::remove(path);
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    std::filesystem::remove(path);
}

// The floor of a writer: `bytes` written to a new file at `path` with one fwrite, fflush and
// fsync.
inline void run_write_floor(benchmark::State& state, std::string_view bytes,
                            const std::string& path) {
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
            std::fflush(f) != 0 || ::fsync(fileno(f)) != 0 || std::fclose(f) != 0) {
            state.SkipWithError("floor write failed");
            break;
        }
        state.PauseTiming();
        std::filesystem::remove(path); // the next write makes a new file
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

} // namespace bench_support
