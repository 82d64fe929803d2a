// Planet special infos that these tables call, declared
// as their owner gives them; the stand-ins in pending.cpp go when that owner lands.
#pragma once

// Planet special infos.
bool planet_has_info(int planet, int info);
void BolygoInfoRemove(int planet, int info, bool quiet);
// Despite the name: the virus has left the planet; ends the outbreak when it was the last.
void start_virus(int planet);
