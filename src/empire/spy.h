// Espionage.
#pragma once

// Lockstep handler of the spy commands 71 to 79; sixth in the order.
void handle_spy_command();
