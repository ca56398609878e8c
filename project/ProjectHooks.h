// The registrations inside the project model that the executable makes at
// start-up: parts of the model reached through hooks built before them
// (the file clips' relative records for the project file writer, the
// clip kinds and subtitles for its readers).
#pragma once

void RegisterProjectHooks();
