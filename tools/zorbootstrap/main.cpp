// zorbootstrap - firmware updater for Belmar2 boards.
#include <csignal>

#include "frontend.h"

// An update must not be cut short from the keyboard.
extern "C" void bs_signal_handler(int) {}

int main(int argc, char **argv)
{
    std::signal(SIGINT, bs_signal_handler);
    std::signal(SIGTERM, bs_signal_handler);
    return bs_main(argc, argv);
}
