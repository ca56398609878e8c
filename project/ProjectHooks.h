// The registrations inside the project model that the executable makes at
// start-up: parts of the model reached through hooks built before them
// (the file clips' relative records for the project file writer).
#pragma once

void RegisterProjectHooks();
