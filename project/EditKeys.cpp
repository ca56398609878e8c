/*
 * Asks the registered function anew on each call, remembering no key state.
 */
#include "project/EditKeys.h"

namespace {
LEditKeyQuery gQuery = nullptr;
}

void SetEditKeyQuery(LEditKeyQuery query) { gQuery = query; }

bool IsEditKeyDown(LEditKey key) { return gQuery != nullptr && gQuery(key); }
