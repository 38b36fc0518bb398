#pragma once
// A program of Tiled started in the background for a test, its output in a file; ended by its
// process ID, since Tiled 1.8 has no way to quit from a script. It dies with the test process
// too, so a test killed by a time limit or a crash leaves no Tiled running.

#include <string>
#include <vector>

#include <sys/types.h>

class TiledProcess {
public:
    // Starts `program` with exactly the environment `env` (NAME=VALUE words) in the folder
    // `cwd`, its standard output and error into the file `log`.
    TiledProcess(const std::string& program, const std::vector<std::string>& env,
                 const std::string& cwd, const std::string& log);
    ~TiledProcess() { end(); }
    TiledProcess(const TiledProcess&) = delete;
    TiledProcess& operator=(const TiledProcess&) = delete;

    bool running() { return m_pid > 0 && !reaped(); }

    // SIGTERM, and SIGKILL when Tiled has not gone within 30 s. A Tiled that has already gone
    // is only reaped, so no signal can reach another process that took its ID.
    void end();

private:
    // Whether Tiled has ended, reaping it when it has; once reaped, its ID is never used again.
    bool reaped();

    pid_t m_pid = -1;
    bool m_reaped = false;
};
