// The effect type ids: their display names, which ids have a class, and the
// two classifications that the effect catalogue and the clip renderer ask.
// Ids are stored in projects, chain files, presets and settings and are
// never renumbered.
#pragma once

#include <cstdint>

#include "project/EffectFactory.h"  // the ids the project model itself names

enum : int32_t {
  kEffectTypeBlackAndWhite = 1,
  kEffectTypeSepia = 2,
  kEffectTypeNegative = 3,
  kEffectTypeOldFilm = 4,
  kEffectTypeNoise = 5,
  kEffectTypeColorAdjustments = 6,
  kEffectTypeEdgeDetection = 7,
  kEffectTypePosterize = 8,
  kEffectTypeOilPainting = 9,
  kEffectTypeWaves = 10,
  kEffectTypeRipple = 11,
  kEffectTypeRaindrops = 12,
  kEffectTypeHueCycle = 14,
  kEffectTypePixelate = 15,
  kEffectTypeSaturation = 24,
  kEffectTypeHue = 25,
  kEffectTypeTemperature = 26,
  kEffectTypeTransparency = 28,
  kEffectTypeAutoLevels = 29,
  kEffectTypeMotion = 30,
  kEffectTypeGreenScreen = 31,
  kEffectTypeTint = 32,
  kEffectTypeRotation = 33,
  kEffectTypeScale = 34,
  kEffectTypePosition = 35,
  kEffectTypeMirror = 36,
  kEffectTypeTwoTone = 37,
  kEffectTypeBorder = 38,
  kEffectTypeVignette = 39,
  kEffectTypeTiles = 40,
  kEffectTypeCartoon = 41,
  kEffectTypeColorCurves = 42,
  kEffectTypeExposure = 43,
  kEffectTypeShadow = 45,
  kEffectTypeFisheye = 47,
  kEffectTypeMotionBlur = 44,
  kEffectTypeDiffuse = 49,
  kEffectTypeGlow = 50,
  kEffectTypeSplitScreen = 51,
  kEffectTypeInterlace = 52,
  kEffectTypeShake = 53,
  kEffectTypeNightVision = 54,
  kEffectTypeDots = 55,
  kEffectTypeXRay = 56,
  kEffectTypeDream = 57,
  kEffectTypePanZoom = 58,
  kEffectTypeWrap = 61,
  kEffectTypePlaceIn360 = 62,
  kEffectTypeCensor = 63,
  kEffectTypeViewIn360 = 64,
  kEffectTypeFadeIn = 65,
  kEffectTypeSpotlight = 68,
  kEffectTypeFlip = 69,
  kEffectTypeDirectionalBlur = 70,
  kEffectTypeNoiseReduction = 72,
  kEffectTypeCircularBlur = 74,
  kEffectTypeRadialBlur = 75,
  kEffectTypeCropToAspect = 77,
  kEffectTypeStretchToAspect = 78,
  kEffectTypeLetterboxToAspect = 79,
  kEffectTypeHorizontalRotation = 89,
  kEffectTypeVerticalRotation = 90,
  kEffectTypeFisheyeRemoval = 87,
  kEffectTypeSpinRotation = 91,
  kEffectTypeColorBalance = 94,
  kEffectTypeAutoFix = 95,
  kEffectTypeColorBoost = 96,
  kEffectTypeLiquidResize = 97,
  kEffectTypeLocalFocus = 99,
  kEffectTypeSunglow = 100,
  kEffectTypeElectric = 101,
  kEffectTypeRedwood = 102,
  kEffectTypeAqua = 103,
  kEffectTypeOrchidLight = 104,
  kEffectTypeVintage = 105,
  kEffectTypeAmber = 106,
  kEffectTypeNocturnal = 107,
  kEffectTypeLevels = 108,
  kEffectTypeGradientMap = 109,
  kEffectTypeBlurPadToAspect = 116,
  kEffectTypeColorLookupTable = 117,
  kEffectTypeGlitch = 121,
  kEffectTypeDustScratches = 122,
  kEffectTypeOldPhoto = 123,
  kEffectTypeSimpleTextOverlay = 124,
  kEffectTypeFrameInterpolation = 126,
  kEffectTypeFreezeFrame = 118,
  kEffectTypeRotate = 80,
  kEffectTypeLensFlare = 71,
  kEffectTypePerspectiveCorrection = 85,
  kEffectTypePerspectiveDistortion = 86,
  kEffectTypeClearMask = 400,
  kEffectTypeFirstFilter = 500,  // VirtualDub filters: the filter number is the id minus 500
  kEffectTypeLastFilter = 1000,
  kEffectTypePan = 1009,
  kEffectTypeAmRadio = 1017,
  kEffectTypeTelephone = 1024,
  kEffectTypeLastAudio = 1028,
};

// The display name of the id (a static text, never freed); the empty text
// for ids without one, the filter ids among them. Never null.
const char16_t* GetEffectName(int32_t typeId);

// True for the ids whose effects can be made: every named id except the
// five that name retired or outside features, and the filter ids.
bool EffectTypeHasClass(int32_t typeId);

// Motion, Rotation, Scale, Position, Shake, Pan & Zoom and the three axis
// rotations: the catalogue makes sure a GPU device exists before it draws
// their preview icons.
bool IsGpuTransformEffectType(int32_t typeId);

// Green Screen, Scale, Zoom, Pan & Zoom, View in 360, Stretch to Aspect
// Ratio and Rotate: while such an effect (or one before it) is active, the
// clip renderer reduces a large source to three times the output instead of
// the output size.
bool IsUpscalingEffectType(int32_t typeId);
