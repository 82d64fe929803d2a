// The template invention table that every new game starts from.
#pragma once
#include "gamestate/research.h"

// Records 0..192; the state column is indexed by race. Names are the built-in English texts
// until the text table replaces them.
extern InventionRecord TemplateInventions[INVENTIONS + 1];
// The state a new game gives the empire's race for the invention in the built-in table.
int template_invention_state(int n, int empire);

// Built-in English name of invention n ("-" in front marks a built-in text).
const char* template_invention_builtin_name(int n);
// Text-table place of invention n's name.
inline int invention_name_section(int n) { return 8 + (n - 1) / 48; }
inline int invention_name_entry(int n) { return (n - 1) % 48 + 1; }

// Overwrites `Talalmanyok` with the template; each empire takes its race's states.
void copy_template_inventions();
// Replaces the template's (and the live table's) invention names from the text table.
void load_invention_names();
