// The SVG load and render steps of pictures: a document read from bytes
// with progress, and drawn into an image of a given pixel size (the
// viewBox scaled onto it, the proportion kept). The vector graphics layer
// above implements them and registers them at start-up; without it every
// load fails with 2.
#pragma once

#include <cstdint>

class LProgressSink;
struct LImageBuffer;
struct LSvgDocument;  // the reader's picture, owned by the caller

struct LSvgStepHooks {
  int32_t (*load)(LProgressSink* progress, const uint8_t* data, uint64_t size, LSvgDocument** document);
  int32_t (*render)(LProgressSink* progress, const LSvgDocument& document, LImageBuffer* image, int32_t width,
                    int32_t height, int32_t dpi);
  void (*destroy)(LSvgDocument* document);
};

// Null removes the steps.
void SetSvgStepHooks(const LSvgStepHooks* hooks);

// 0 loaded (the caller destroys the document), 1 cancelled, 2 failed.
int32_t LoadSvgDocument(LProgressSink* progress, const uint8_t* data, uint64_t size, LSvgDocument** document);
// Draws into a new BGRA32 image: width × height fitted to the viewBox (the
// document's own size at the resolution when either is 0 or less); 0 done,
// 1 cancelled, 2 failed.
int32_t RenderSvgDocument(LProgressSink* progress, const LSvgDocument& document, LImageBuffer* image,
                          int32_t width, int32_t height, int32_t dpi);
void DestroySvgDocument(LSvgDocument* document);
