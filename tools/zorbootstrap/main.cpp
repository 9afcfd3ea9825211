// zorbootstrap - firmware updater for Belmar2 boards.
#include <cstdio>

int main()
{
    std::printf("zorbootstrap 5.0.0.7 - Belmar2 firmware updater\n\n");
    std::printf("\nNo board found.\n\n");
    return 0;
}
