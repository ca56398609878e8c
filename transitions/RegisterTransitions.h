// Start-up wiring: the sequence renderer mixes its transitions through this
// folder's transition source instead of its own hard cut.
#pragma once

void RegisterTransitions();
