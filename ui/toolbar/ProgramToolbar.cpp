/*
 * Keeps a pointer to the program's toolbar, without owning it, and hands it key-down and key-up
 * messages; with no toolbar set, or for other messages, the key counts as not taken.
 */
#include "ui/toolbar/ProgramToolbar.h"

#include "platform/WindowConstants.h"
#include "ui/toolbar/TabbedToolbar.h"

namespace {

LTabbedToolbar* programToolbar = nullptr;

}  // namespace

void SetProgramToolbar(LTabbedToolbar* toolbar) { programToolbar = toolbar; }

LTabbedToolbar* ProgramToolbar() { return programToolbar; }

bool OfferKeyToProgramToolbar(uint32_t message, uint64_t wparam) {
  if (!programToolbar) return false;
  if (message != WM_KEYDOWN && message != WM_KEYUP && message != WM_SYSKEYDOWN && message != WM_SYSKEYUP) return false;
  return programToolbar->HandleKey(message, static_cast<uint32_t>(wparam));
}
