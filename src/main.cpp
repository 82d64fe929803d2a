// Process entry: hands the command line to the game.
#include "shell/main.h"

int main(int argc, char** argv) { return WinMain(argc, argv); }
