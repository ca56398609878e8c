// Between the clipboard's store and its X11 selection.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct LClipboardBlock {
  uint32_t format = 0;
  std::vector<uint8_t> bytes;
};
using LClipboardBlocks = std::vector<LClipboardBlock>;

// True when the X11 display is open and the selection's own connection
// (and the thread serving it) is up; connects on first use.
bool ClipboardX11Connect();
// True when another program owns CLIPBOARD; formats gets what it offers.
bool ClipboardX11Foreign(std::vector<uint32_t>* formats);
// The foreign owner's data for the format (within kClipboardForeignLimit).
bool ClipboardX11Fetch(uint32_t format, std::vector<uint8_t>* out);
// Takes CLIPBOARD and serves these blocks until another program takes it.
void ClipboardX11Own(std::shared_ptr<const LClipboardBlocks> blocks);
// How long another program has to answer one request; 3 s unless set
// (tests on a loaded machine give the other program longer).
void ClipboardX11SetAnswerTime(uint32_t milliseconds);
// Ends the connection and its thread.
void ClipboardX11Disconnect();
