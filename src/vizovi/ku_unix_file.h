// Options files on disk: the only code of the library that opens, reads,
// writes and replaces files.  errno becomes a status here.  A folder is
// opened by its path with open(), and everything in it is reached relative
// to that descriptor, so a program under the simulated driver finds the
// system folder where the simulator puts it (sim/README.md).
#ifndef KU_UNIX_FILE_H
#define KU_UNIX_FILE_H

#include <cstddef>
#include <string>
#include <string_view>

// The whole content of folder/name into `content`: KU_OK; KU_ERROR_FILEREAD
// when the file cannot be opened or read; KU_ERROR_MALLOC when it holds more
// than `max` bytes.
int ku_file_read(const char *folder, const char *name, size_t max, std::string &content);

// Replaces folder/name (a symbolic link followed to the file it names) by
// rewrite(old content), old content empty when the file does not exist.
// Savers are serialised by flock on the folder of the file; the new content
// goes to a temporary file there, is synced and renamed over the old one,
// keeping the old file's mode.  KU_OK; KU_ERROR_FILEWRITE (the file as it
// was) when anything fails; KU_ERROR_MALLOC when the old content holds
// more than `max` bytes or cannot be held in memory.
using ku_file_rewriter = std::string (*)(std::string_view old, const void *context);
int ku_file_replace(const char *folder, const char *name, size_t max, ku_file_rewriter rewrite,
                    const void *context);

#endif
