// Operator answers: one line from standard input, of which the first
// character counts.
#include <cstdio>

#include "bootstrap.h"

extern "C" int bs_get_input(void)
{
    int kept = std::getchar();
    if (kept == EOF)
        return EOF;
    int ch = kept;
    while (ch != '\n' && ch != '\r') {
        ch = std::getchar();
        if (ch == EOF)
            break;
        // A leading NUL is passed over: the next character takes its place.
        if (kept == 0)
            kept = ch;
    }
    return kept;
}
