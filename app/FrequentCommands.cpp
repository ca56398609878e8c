/*
 * Builds a linked list of commands to offer from the usage counters in the settings store. A
 * collector carries the toolbar, the list head and the toolbar's item text through the store's
 * enumeration callback, which filters each counter and prepends an entry when it passes. The
 * caller owns the list and returns it through FreeFrequentCommands.
 */
#include "app/FrequentCommands.h"

#include <cstring>
#include <new>

#include "app/Settings.h"
#include "base/text/CharsetConversion.h"
#include "base/containers/CheckedAlloc.h"
#include "base/text/NumberText.h"
#include "base/text/Strings.h"

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// True when the text holds the number as a whole run of digits ("12" is not
// in "123").
bool ListsCommand(const LStringW& items, int64_t command) {
  const char16_t* p = items.c_str();
  while (*p) {
    if (!IsDigit(*p)) {
      ++p;
      continue;
    }
    int64_t value = 0;
    bool tooLong = false;
    for (; IsDigit(*p); ++p) {
      // Past 99999999 the value stops growing, so a long run can neither overflow nor match; its
      // remaining digits are still consumed.
      if (value > 99999999) tooLong = true;
      else value = value * 10 + (*p - u'0');
    }
    if (!tooLong && value == command) return true;
  }
  return false;
}

struct Collector {
  LToolbarCatalog* toolbar;
  LFrequentCommand** head;
  LStringW items;
};

void VisitCounter(void* context, const char* name, int type, const char* text, size_t textLength,
                  uint32_t number) {
  auto* collector = static_cast<Collector*>(context);
  // The tag may stand anywhere in the name: "x.cmd123" gives command 123.
  const char* tag = std::strstr(name, "cmd");
  if (!tag || !tag[3]) return;
  if (type == kKeyValueText && textLength == 0) return;
  int64_t command = 0;
  // Stops soon after passing 0xFFFF, so a long number cannot overflow; 70000 is refused below, as
  // is the 0 left when no digit follows the tag.
  for (const char* p = tag + 3; *p >= '0' && *p <= '9' && command <= 0xFFFF; ++p) command = command * 10 + (*p - '0');
  if (command <= 0 || command > 0xFFFF) return;
  if (ListsCommand(collector->items, command)) return;
  int32_t id = static_cast<int32_t>(command);
  if (collector->toolbar->IsCommandShown(id)) return;
  char16_t caption[260];
  if (!collector->toolbar->FindCaption(id, caption) || !caption[0]) return;

  void* block = CheckedMalloc(sizeof(LFrequentCommand));
  if (!block) return;
  auto* entry = new (block) LFrequentCommand;
  LFixedStringW target(entry->caption, 260);
  target.Append(caption);
  target.Terminate();
  entry->command = id;
  entry->uses = type == kKeyValueText ? static_cast<int32_t>(StrToInt64A(text)) : static_cast<int32_t>(number);
  entry->next = *collector->head;
  *collector->head = entry;
}

}  // namespace

void CollectFrequentCommands(LToolbarCatalog* toolbar, LFrequentCommand** head, const LSettingsKey& usageKey) {
  LUtf8Buf path(usageKey.path);
  if (!KeyStoreKeyExists(usageKey.root, path.text)) return;
  Collector collector{toolbar, head, {}};
  ReadSettingStringAlloc(u"TabbedToolBar", u"Items", u"", &collector.items);
  (void)KeyStoreListValues(usageKey.root, path.text, &VisitCounter, &collector);
}

void FreeFrequentCommands(LFrequentCommand* head) {
  while (head) {
    // The link is read before its node is destroyed and freed.
    LFrequentCommand* next = head->next;
    head->~LFrequentCommand();
    CheckedFree(head);
    head = next;
  }
}
