// Copying a list of parameter objects (a mask's point lists): only the
// number parameters of the source are carried over.
#pragma once

class LEffect;

// Frees every object of *destination, then appends a copy of each number
// parameter (LEffectParam) of source in order; other objects are skipped,
// and a copy that cannot be allocated is reported and left out.
void CopyNumericParamList(LEffect*& destination, const LEffect* source);
