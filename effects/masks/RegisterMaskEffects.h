// Start-up registration of the mask effects: their classes in the effect
// class table and the maker of their render nodes.
#pragma once

// Idempotent.
void RegisterMaskEffects();
