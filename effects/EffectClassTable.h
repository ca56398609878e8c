// The registration table from effect type ids to the functions that make
// their objects, and the factory over it. The classes of this folder are in
// the table from the start; effect classes built elsewhere register theirs
// at start-up. A type that has a class but none registered yet is made as an
// LKeptTextEffect, which keeps its stored text unchanged.
#pragma once

#include <cstdint>

class LEffect;

// Makes a new effect of the type with its defaults; null on allocation
// failure (counted and reported).
using LEffectMaker = LEffect* (*)(int32_t typeId);

// Puts maker in for every id from first to last (inclusive) that has a class
// (EffectTypeHasClass), replacing what was there. Call at start-up, before
// effects are made on other threads.
void RegisterEffectClass(int32_t first, int32_t last, LEffectMaker maker);

// A new effect of the type: its class's defaults, no keys, user data 0,
// linked nowhere, preset name "Default Preset". Null at once (nothing
// allocated) for ids without a class: the gaps, the five named ids without
// one, negative ids and ids above 1028; null too after an allocation failure.
LEffect* MakeEffect(int32_t typeId);
