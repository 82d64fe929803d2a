// Research screen.
#pragma once

// Copies the research category captions (text group 4, section 3) into the screen's slots.
void load_research_category_names();

// The research screen redraws its panels when set.
extern bool research_screen_refresh;

// Selects the invention (1..192) on the research screen: its category and list position.
void research_screen_select(int invention);
