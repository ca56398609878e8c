// Start-up wiring of the project model's own services into the layers
// below it: the empty project each job-queue worker keeps, the
// project-wide refreshes after Undo and Redo, and the text and blank clip
// settings of imported Movie Maker titles.
#pragma once

void RegisterProjectServices();
