// The command-line front-end: the grammar, the card loop and the run that
// strings them together.
#ifndef ZORBOOTSTRAP_FRONTEND_H
#define ZORBOOTSTRAP_FRONTEND_H

#include <cstdint>
#include <optional>

#include "session_internal.h"

// Exit statuses: a failure must not look like success to a script that
// runs the updater unattended.
// When several apply, the first of failed, no board and rerun counts.
enum bs_exit_status : int {
    BS_EXIT_OK = 0,       // finished, all up to date, dump written, or the operator declined
    BS_EXIT_FAILED = 1,   // a board update or the dump failed, or no session could be built
    BS_EXIT_USAGE = 2,    // bad command line
    BS_EXIT_RERUN = 3,    // "Firmware upgrade incomplete!": cold reboot, then run again
    BS_EXIT_NO_BOARD = 4, // "No board found.": none there, none selected, or none opened
};

struct bs_options {
    bool bad = false;       // a usage error was seen
    bool updateall = false; // -a
    bool force = false;     // -f
    uint32_t serial = 0;    // -s; 0 when none was given
    int cardid = -1;        // -c; negative when none was given
};

struct bs_cmdline {
    bs_options options;
    bs_session session;             // built by the last -r
    int loadresult = KU_OK;         // result of the last -r
    const char *loadfile = nullptr; // file of the last -r
    std::optional<int> dumpresult;  // -w ended the parse with this result
};

// Reads the command line.  -r loads its container at once (releasing the
// session of an earlier -r); -w writes the built-in images at once, prints
// "Dump failed" on failure, and stops the parse there.
void bs_parse_cmdline(int argc, char **argv, bs_cmdline &cmd);

// The option list shown after a usage error.
void bs_print_usage();

// The card loop over indexes 0 to 7 with the closing lines: updates the
// selected boards with the session and returns the exit status.
int bs_run_cards(bs_handle *pbs, const bs_options &options);

// The whole run from the banner to the last line; returns the exit status.
int bs_main(int argc, char **argv);

#endif
