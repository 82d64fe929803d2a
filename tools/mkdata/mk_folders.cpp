// The folders the program expects in a game folder, even before anything fills them.
#include "mkdata.h"

MKDATA_WRITER("folders", 0)
{
    for (const char* f : {"init", "data", "saves", "text", "screen", "textures", "vector", "sounds", "anim"})
        out.make_folder(f);
}
