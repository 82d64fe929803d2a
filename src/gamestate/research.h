// Research progress and research commands.
#pragma once

// Lockstep handler of the research commands 41 to 49; second in the order.
void handle_research_commands();

// Per game tick: research progress.
void update_research();
