// Console progress bar of the programming routines: one line per phase,
// redrawn in place, and the session's observer told of each redraw.
#include <cstdio>
#include <cstring>

#include "bootstrap.h"

// Shared by every session of the process; the display serves one thread.
extern "C" {
const int progress_width = 50;
int progress_blocks_old = -1;
const char *progress_name_old = "";
}

namespace {

void notify(bs_handle *pbs, size_t current, size_t maximum)
{
    if (pbs != nullptr && pbs->progress != nullptr)
        pbs->progress(pbs, current, maximum);
}

} // namespace

extern "C" {

void bs_progress(bs_handle *pbs, const char *name, size_t current, size_t maximum)
{
    int percent = 0;
    int blocks = 0;
    if (maximum != 0) {
        percent = static_cast<int>(static_cast<uint64_t>(current) * 100u / static_cast<uint64_t>(maximum));
        blocks = percent / 2;
    }
    // The programmers pass the same phase text on every call: the same
    // pointer is the same text, and only a new one needs comparing.
    if (name != progress_name_old && std::strcmp(name, progress_name_old) != 0)
        progress_blocks_old = -1;
    progress_name_old = name;

    // Redrawn only when the bar grows, however often the caller reports.
    if (blocks > progress_blocks_old) {
        progress_blocks_old = blocks;
        char cells[progress_width];
        for (int i = 0; i < progress_width; ++i)
            cells[i] = i < blocks ? '#' : '.';
        std::fputs("\r  [", stdout);
        std::fwrite(cells, 1, sizeof cells, stdout);
        std::printf("] %d%% %s", percent, name);
        notify(pbs, current, maximum);
    }
    std::fflush(stdout);
}

void bs_progress_next(bs_handle *pbs, const char *name, size_t maximum)
{
    notify(pbs, maximum, maximum);
    bs_progress(pbs, name, maximum, maximum);
    progress_blocks_old = -1;
    progress_name_old = "";
    std::fputc('\n', stdout);
}

} // extern "C"
