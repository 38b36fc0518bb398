#pragma once
// The MariaDB option files of a connection as zmap finds and writes them: the files it reads,
// the line that carries a value to MariaDB Connector/C byte for byte, and the option file held
// in memory that includes the files read and then gives the TLS settings.

#include "system/fd.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The option files a connection reads: only `defaults_file` when one is given, otherwise those
// the connector reads when it is given none, in its order. A `defaults_file` that cannot be
// read, or is a directory, is refused with std::runtime_error ("Cannot open file ..."), as the
// client refuses it; the connector itself would pass over it without a word.
std::vector<std::string> option_files_read(const std::optional<std::string>& defaults_file);

// The line of an option file, line end included, from which MariaDB Connector/C reads the
// setting `name` with exactly the bytes of `value`. Throws std::invalid_argument, naming the
// option, when the line would be longer than the connector reads whole.
std::string option_file_line(const std::string& name, const std::string& value);

// The connector reads option files while it connects, after every option set before, so a TLS
// setting set directly would lose against the same setting in a file. The TLS settings (those
// of the files as the client takes them, then those of the command line) therefore go into one
// last option file, held in memory for as long as this object lives: it includes those of
// `files` that can be read, in their order, and then gives `settings` in group [zmap], read
// last. Throws std::invalid_argument for a file whose name the connector cannot include (a
// line break, a blank at its end, too long a name) and std::runtime_error when the file cannot
// be held; no descriptor is left open on any failure.
class TlsOptionFile {
public:
    TlsOptionFile(const std::vector<std::string>& files,
                  const std::vector<std::pair<std::string, std::string>>& settings);
    TlsOptionFile(TlsOptionFile&&) = default;
    TlsOptionFile& operator=(TlsOptionFile&&) = default;
    TlsOptionFile(const TlsOptionFile&) = delete;
    TlsOptionFile& operator=(const TlsOptionFile&) = delete;

    // The name under which the connector opens the file, valid while this object lives.
    const std::string& path() const { return m_path; }

private:
    Fd m_fd;
    std::string m_path;
};
