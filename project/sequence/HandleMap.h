// LHandleMap: old handle -> new handle pairs collected while a copy of a
// sequence takes fresh handles, looked up afterwards to carry the links
// between its objects over to the new handles.
#pragma once

#include "base/containers/PairArray.h"
#include "project/Handles.h"

class LHandleMap {
 public:
  // False when memory runs out (reported): the pair is then missing.
  bool Add(LHandle from, LHandle to);
  // Orders the pairs for lookups; call after the last Add.
  void Seal();
  // The new handle of from; 0 when from is 0 or not in the map.
  LHandle Find(LHandle from) const;

 private:
  LPairArray pairs_;
};
