/*
 * Passes the arguments and both standard streams to zorinfo::run and returns its result as the
 * exit status.
 */
#include <cstdio>

#include "zorinfo.h"

int main(int argc, char **argv) { return zorinfo::run(argc, argv, stdout, stderr); }
