// zorfw - checks firmware container files before they are flashed.
#include "zorfw.h"

int main(int argc, char **argv) { return zorfwtool::zorfw_main(argc, argv); }
