// Start-up wiring of the project model's own services into the layers
// below it: the empty project each job-queue worker keeps, and the
// project-wide refreshes after Undo and Redo.
#pragma once

void RegisterProjectServices();
