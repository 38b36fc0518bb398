#pragma once
// Saving a file so that a failed save never leaves it broken where that can be had: the map
// file, the SQL location script and zmap's pictures alike.
//
// Two ways, chosen before any byte of the target is written:
// - Replacing: the new bytes go to a temporary file beside the target, are flushed to disk and
//   only then renamed over the target, so the target is always either whole old or whole new,
//   also after a crash. Taken for a new file, and for an existing one that has a single link,
//   whose owner and group the new file can take, and whose folder lets this user create a file
//   and rename it over the target.
// - In place, otherwise (a writable file in a folder this user may not write, another user's
//   file in a sticky folder, a file with other hard links or an owner or group this user cannot
//   give): the file itself is opened for writing without being created or truncated, its new
//   size is reserved first where the file system can reserve, so that a full disk is found
//   before an old byte is overwritten, then written from the start, cut to the new length and
//   flushed. The inode, its owner, group, permissions and other links stay. A crash in the
//   middle of this write leaves the file part old, part new.

#include "system/fd.h"

#include <string>
#include <string_view>

// How a failure while writing, reserving, flushing or closing is reported.
enum class WriteFailureText {
    stream_write_error, // "Stream write error"
    path_and_reason,    // "Cannot write file "PATH". REASON"
};

// Writes `bytes` as the new content of `path`.
//
// - A symbolic link is followed: the file it points to is written, in that file's directory,
//   and the link stays.
// - An existing target that this process may not open for writing is refused, even where the
//   directory would allow a rename, and left alone.
// - A replaced file keeps its permission bits, owner and group. A new file gets the
//   permissions of a plain create (0666 less the umask).
//
// Throws std::runtime_error naming `path` as given: "Cannot create file "PATH". REASON" when
// the target is refused or a new file cannot be created or renamed into place, and the text
// chosen by `write_failure` when reserving, writing, flushing or closing fails. A failure before
// the rename, or of the reservation in place, leaves the target untouched and no temporary file.
void replace_file(const std::string& path, std::string_view bytes, WriteFailureText write_failure);

// The same replacement written piece by piece, for content too large to hold at once. The
// constructor checks the target and creates the temporary file, so a target that cannot be
// written is refused before any content is made; write() appends; commit() flushes to disk
// and renames. The same rules and texts as replace_file; after any failure, and when the
// object goes away without commit(), the temporary file is removed and the target untouched.
// Where replace_file would rewrite the target in place (it has other hard links, or its owner
// and group cannot be given to a new file), the pieces are gathered in memory instead and
// handed to replace_file by commit(), so a failure on the way never leaves half a file.
class FileReplacement {
public:
    FileReplacement(std::string path, WriteFailureText write_failure);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    void write(std::string_view bytes);
    void commit();

private:
    [[noreturn]] void fail(int error, bool writing);

    std::string m_path;
    WriteFailureText m_write_failure;
    std::string m_target;
    std::string m_temp;
    Fd m_fd; // the temporary file, unless in memory
    bool m_in_memory = false;
    std::string m_gathered; // when in memory
};
