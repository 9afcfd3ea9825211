// The run of the updater after the signal handlers are in place.
#include <cstdio>

#include "frontend.h"

int bs_main(int argc, char **argv)
{
    std::printf("zorbootstrap 5.0.0.7 - Belmar2 firmware updater\n\n");

    bs_cmdline cmd;
    bs_parse_cmdline(argc, argv, cmd);
    if (cmd.dumpresult)
        return *cmd.dumpresult == KU_OK ? BS_EXIT_OK : BS_EXIT_FAILED;
    if (cmd.options.bad) {
        bs_print_usage();
        return BS_EXIT_USAGE;
    }
    if (cmd.loadresult != KU_OK) {
        // Standard output stays as operators know it; scripts read this.
        std::fprintf(stderr, "Cannot use upgrade configuration file %s: '%s'\n", cmd.loadfile,
                     ku_geterrortext(cmd.loadresult));
        cmd.session.reset();
        std::printf("\n");
        return BS_EXIT_FAILED;
    }
    if (!cmd.session) {
        bs_handle *raw = nullptr;
        int result = bs_init_data(&raw, nullptr, 0);
        cmd.session.reset(raw);
        if (result != KU_OK) {
            cmd.session.reset();
            std::printf("\n");
            return BS_EXIT_FAILED;
        }
    }
    int status = bs_run_cards(cmd.session.get(), cmd.options);
    cmd.session.reset();
    std::printf("\n");
    return status;
}
