/*
 * WinMain passes its arguments to game_main and returns 0 whatever comes back.
 */
#include "shell/main.h"

#include "shell/routines.h"

int game_main(int argc, char** argv)
{
    return 0;
}

int WinMain(int argc, char** argv)
{
    game_main(argc, argv);
    return 0;
}
