/*
 * Rebuilds a list from the number parameters of another, appending at the tail so source order
 * survives; source must not lie in destination's list, which is freed first.
 */
#include "effects/ParamListCopy.h"

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectParam.h"
#include "project/Effect.h"

void CopyNumericParamList(LEffect*& destination, const LEffect* source) {
  FreeEffectList(destination);
  LEffect** link = &destination;
  for (const LEffect* object = source; object; object = object->next) {
    const auto* param = dynamic_cast<const LEffectParam*>(object);
    if (!param) continue;
    auto* copy = CheckedNew<LEffectParam>(*param);
    if (!copy) continue;  // counted and reported
    // Ends the new list here, whatever link the copy took over.
    copy->next = nullptr;
    *link = copy;
    link = &copy->next;
  }
}
