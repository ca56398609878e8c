// Start-up wiring of the filter plug-in host: the process environment the
// modules need, and the list of modules the user added ("filters64.dat" in
// the user data folder), read at start-up and written back when the list
// changes or the program ends.
#pragma once

void RegisterVdFilterServices();
// Reads "filters64.dat" and loads the modules it records (each checked
// against its recorded digest). False when there is no list.
bool LoadVdFilterModuleList();
// Writes the list anew (then renames it over the old one) when a module the
// user added is loaded, or when a list exists (an emptied list is kept).
bool SaveVdFilterModuleList();
