#include "base/containers/ListRoutines.h"

void InitTextNode(LTextNode* node, const char16_t* text) {
  node->next = nullptr;
  uint64_t i = 0;
  if (text)
    for (; i + 1 < static_cast<uint64_t>(kMaxPath) && text[i]; ++i) node->text[i] = text[i];
  node->text[i] = 0;
}

bool SetIntKeyText(LIntKeyTextNode*& list, int32_t key, const char16_t* text) {
  for (LIntKeyTextNode* n = list; n; n = n->next)
    if (n->key == key) {
      n->value.Assign(text ? text : u"");
      return true;
    }
  auto* node = new (std::nothrow) LIntKeyTextNode;
  if (!node) {
    ReportAllocationFailure();
    return false;
  }
  node->key = key;
  node->value.Assign(text ? text : u"");
  ListPushFront(list, node);
  return true;
}
