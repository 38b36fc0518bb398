#pragma once
// Replacing a file whole: the new bytes go to a temporary file beside the target, are flushed to
// disk and only then renamed over the target, so a failed write never leaves the target
// truncated or half written. Used by the map file, the SQL location script and zmap's pictures.

#include <string>
#include <string_view>

// How a failure while writing, flushing or closing the temporary file is reported.
enum class WriteFailureText {
    stream_write_error, // "Stream write error"
    path_and_reason,    // "Cannot write file "PATH". REASON"
};

// Writes `bytes` as the new content of `path`.
//
// - A symbolic link is followed: the file it points to is replaced, in that file's directory,
//   and the link stays.
// - An existing target that this process may not open for writing is refused, even where the
//   directory would allow the rename, and left alone.
// - A replaced file keeps its permission bits, and its owner and group where the process may
//   set them. A new file gets the permissions of a plain create (0666 less the umask).
// - The replacement is a new file: other hard links to the old one keep the old content.
//
// Throws std::runtime_error naming `path` as given: "Cannot create file "PATH". REASON" when
// the target is refused or the temporary file cannot be created or renamed, and the text chosen
// by `write_failure` when writing, flushing or closing fails. On every failure the target is
// untouched and the temporary file removed.
void replace_file(const std::string& path, std::string_view bytes, WriteFailureText write_failure);
