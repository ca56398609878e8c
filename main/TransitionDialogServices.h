// Start-up wiring of the transitions' properties dialogs into the project
// model: the page-curl and page-flip corner dialogs open from a
// transition's editor; other types have no dialog of their own yet.
#pragma once

void RegisterTransitionDialogs();
