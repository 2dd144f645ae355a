// vornplay: the command-line entry point.
#include "player/startup.h"

int main(int argc, char** argv) { return PlayerMain(argc, argv); }
