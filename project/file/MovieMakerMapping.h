// Turning the effects and properties of a Movie Maker project's clips into
// this editor's effects and clip settings, and a title's text and style into
// a text clip's. The text and blank clip kinds live above the project model:
// what the mapping needs of them is asked through LMovieMakerClipServices,
// which the text subsystem registers (tests register a double).
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

class LClip;
class LProgressSink;
class LXmlElement;

// A title's style as collected from its elements; the defaults are those of
// a title that gives none.
struct LMovieMakerTitleStyle {
  uint32_t textColour = 0xFFFFFF;  // 0x00BBGGRR
  int32_t size = 10;               // points
  char16_t fontName[kMaxPath] = u"Arial";
  int32_t alignment = 1;           // 0 left, 1 centre, 2 right
  LStringW text;                   // every line ends with "\r\n"
  bool fade = false;
  bool scrolling = false;
};

class LMovieMakerClipServices {
 public:
  virtual ~LMovieMakerClipServices() = default;
  // A text clip's background use mode (0: no background).
  virtual void SetTextBackgroundUse(LClip& textClip, int32_t mode);
  // Replaces the text clip's rich text: cleared, colour-table entry 0 the
  // text colour, runs at 0 of colour 0 ("cf"), size × 2 half-points ("fs"),
  // horizontal alignment and vertical alignment 0, font-table entry 0 the
  // font name with its run ("f"), then the text.
  virtual void ApplyTextStyle(LClip& textClip, const LMovieMakerTitleStyle& style);
  virtual void SetTextBackgroundColour(LClip& textClip, uint32_t colour);
  // A solid blank clip's colour.
  virtual void SetBlankColour(LClip& blankClip, uint32_t colour);
};

// Registers the services (null restores the neutral ones, which do nothing).
void SetMovieMakerClipServices(LMovieMakerClipServices* services);
LMovieMakerClipServices& GetMovieMakerClipServices();

// Each returns 1 when the sink is cancelled at its start (nothing changed),
// else 0. New effects go to the front of the clip's chain.
int32_t ApplyMovieMakerEffects(LProgressSink& progress, const LXmlElement& effects, LClip& clip);
int32_t ApplyMovieMakerVideoProperties(LProgressSink& progress, const LXmlElement& properties, LClip& clip);
int32_t ApplyMovieMakerAudioProperties(LProgressSink& progress, const LXmlElement& properties, LClip& soundClip);

// The title's text and style on its text clip, a fade on its track clip and
// scrolling; *background receives the title's "diffuseColor" when it has one
// (untouched otherwise). 0, or 2 when a "family" or "justify" set lacks its
// string element (nothing applied then).
int32_t ApplyMovieMakerTitleStyle(const LXmlElement& title, const LXmlElement& effects, LClip& textClip,
                                  LClip& trackClip, uint32_t* background);

// The colour of the first three "BoundPropertyFloatElement" children (red,
// green, blue as 0..1); white when there are fewer than three.
uint32_t ReadMovieMakerColor(const LXmlElement& element);
