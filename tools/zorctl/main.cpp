/*
 * Hands the command line and the two standard streams to zorctl::run, whose result becomes the
 * exit status.
 */
#include <cstdio>

#include "zorctl.h"

int main(int argc, char **argv) { return zorctl::run(argc, argv, stdout, stderr); }
