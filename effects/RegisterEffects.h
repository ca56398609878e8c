// Registers the effect factory with the project model, which makes effects
// by type id through project/EffectFactory.h. The executable calls this once
// at start-up; tests that let the project model make effects call it too.
#pragma once

void RegisterEffects();
