// The filter module interface (filter API version 15, compatible down to
// version 4) as our modules are built against it: the records a module and
// the host exchange, laid out as the published 64-bit filter interface lays
// them out. Modules are ".so" files exporting the two C entry points
// "VirtualdubFilterModuleInit2" and "VirtualdubFilterModuleDeinit".
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kVdFilterApiVersion = 15;
inline constexpr int kVdFilterApiCompatible = 4;

// paramProc results.
inline constexpr long kVdFilterParamSwapBuffers = 1;  // the filter writes a separate destination
inline constexpr long kVdFilterParamNotSupported = -1;

// Pixmap format codes.
inline constexpr int32_t kVdPixmapXrgb1555 = 5;
inline constexpr int32_t kVdPixmapRgb565 = 6;
inline constexpr int32_t kVdPixmapRgb888 = 7;
inline constexpr int32_t kVdPixmapXrgb8888 = 8;
inline constexpr int32_t kVdPixmapYuv422Yuyv = 11;
inline constexpr int32_t kVdPixmapYuv420Planar = 15;

struct VdFilterModule;
struct VdFilterDefinition;
struct VdFilterActivation;
struct VdFilterFunctions;
struct VdScriptValue;

struct VdPixmap {
  void* data;
  const uint32_t* palette;
  int32_t w;
  int32_t h;
  ptrdiff_t pitch;
  int32_t format;
  void* data2;
  ptrdiff_t pitch2;
  void* data3;
  ptrdiff_t pitch3;
};

struct VdPixmapLayout {
  ptrdiff_t data;
  const uint32_t* palette;
  int32_t w;
  int32_t h;
  ptrdiff_t pitch;
  int32_t format;
  ptrdiff_t data2;
  ptrdiff_t pitch2;
  ptrdiff_t data3;
  ptrdiff_t pitch3;
};

// A frame as the filter sees it. data points at the bottom-most row.
struct VdFilterBitmap {
  void* vtable;  // the host's bitmap operations (LVdBitmapOps)
  uint32_t* data;
  uint32_t* palette;
  int32_t depth;
  int32_t w;
  int32_t h;
  ptrdiff_t pitch;
  ptrdiff_t modulo;
  ptrdiff_t size;
  ptrdiff_t offset;
  uint32_t flags;
  void* hdc;
  uint32_t frameRateHi;
  uint32_t frameRateLo;
  int64_t frameCount;
  VdPixmapLayout* mpPixmapLayout;
  VdPixmap* mpPixmap;
  uint32_t aspectRatioHi;
  uint32_t aspectRatioLo;
  int64_t frameNumber;
  int64_t frameTimestampStart;
  int64_t frameTimestampEnd;
  int64_t cookie;
};

struct VdFilterStateInfo {
  int32_t lCurrentFrame;
  int32_t lMicrosecsPerFrame;
  int32_t lCurrentSourceFrame;
  int32_t lMicrosecsPerSrcFrame;
  int32_t lSourceFrameMS;
  int32_t lDestFrameMS;
  int32_t flags;
  int64_t outputFrame;
};

// The preview interface a filter's dialog may use: 13 slots.
class VdFilterPreview2 {
 public:
  virtual void SetButtonCallback(void* callback, void* data) = 0;
  virtual void SetSampleCallback(void* callback, void* data) = 0;
  virtual bool isPreviewEnabled() = 0;
  virtual void Toggle(void* window) = 0;
  virtual void Display(void* window, bool show) = 0;
  virtual void RedoFrame() = 0;
  virtual void RedoSystem() = 0;
  virtual void UndoSystem() = 0;
  virtual void InitButton(void* window) = 0;
  virtual void Close() = 0;
  virtual bool SampleCurrentFrame() = 0;
  virtual long SampleFrames() = 0;
  virtual bool IsPreviewDisplayed() = 0;

 protected:
  ~VdFilterPreview2() = default;
};

struct VdFilterActivation {
  const VdFilterDefinition* filter;
  void* filter_data;
  VdFilterBitmap* dst;
  VdFilterBitmap* src;
  VdFilterBitmap* _reserved0;
  VdFilterBitmap* last;
  uint32_t x1, y1, x2, y2;
  VdFilterStateInfo* pfsi;
  VdFilterPreview2* ifp;
  VdFilterPreview2* ifp2;
  uint32_t mSourceFrameCount;
  VdFilterBitmap* const* mpSourceFrames;
  VdFilterBitmap* const* mpOutputFrames;
  void* mpVDXA;
};

// Script values: type 1 an integer, 3 a text (u.s points at the text's
// pointer).
struct VdScriptValue {
  int32_t type;
  void* thisPtr;
  union {
    int32_t i;
    char** s;
    int64_t l;
    double d;
  } u;
  void* lv;
};
inline constexpr int32_t kVdScriptInt = 1;
inline constexpr int32_t kVdScriptString = 3;

using VdScriptVoidFunction = void (*)(void* interpreter, void* activation, const VdScriptValue* args, int count);
using VdScriptIntFunction = int (*)(void* interpreter, void* activation, const VdScriptValue* args, int count);
using VdScriptValueFunction = VdScriptValue (*)(void* interpreter, void* activation, const VdScriptValue* args,
                                                int count);

// arg_list: the return kind ('0', 'i', 'v') then one character an argument
// ('i' integer, 's' text, 'd' number). The list ends at an entry without a
// function.
struct VdScriptFunctionDef {
  void* func_ptr;
  const char* name;
  const char* arg_list;
};

struct VdScriptObject {
  void* lookup;
  const VdScriptFunctionDef* func_list;
  void* next;
};

using VdFilterInitProc = int (*)(VdFilterActivation* fa, const VdFilterFunctions* ff);
using VdFilterDeinitProc = void (*)(VdFilterActivation* fa, const VdFilterFunctions* ff);
using VdFilterRunProc = int (*)(const VdFilterActivation* fa, const VdFilterFunctions* ff);
using VdFilterParamProc = long (*)(VdFilterActivation* fa, const VdFilterFunctions* ff);
using VdFilterConfigProc = int (*)(VdFilterActivation* fa, const VdFilterFunctions* ff, void* window);
using VdFilterStringProc = void (*)(const VdFilterActivation* fa, const VdFilterFunctions* ff, char* buffer);
using VdFilterStartProc = int (*)(VdFilterActivation* fa, const VdFilterFunctions* ff);
using VdFilterEndProc = int (*)(VdFilterActivation* fa, const VdFilterFunctions* ff);
using VdFilterScriptStringProc = bool (*)(VdFilterActivation* fa, const VdFilterFunctions* ff, char* buffer,
                                          int length);

struct VdFilterDefinition {
  VdFilterDefinition* next;
  VdFilterDefinition* prev;
  VdFilterModule* module;
  const char* name;
  const char* desc;
  const char* maker;
  void* private_data;
  int inst_data_size;
  VdFilterInitProc initProc;
  VdFilterDeinitProc deinitProc;
  VdFilterRunProc runProc;
  VdFilterParamProc paramProc;
  VdFilterConfigProc configProc;
  VdFilterStringProc stringProc;
  VdFilterStartProc startProc;
  VdFilterEndProc endProc;
  VdScriptObject* script_obj;
  VdFilterScriptStringProc fssProc;
  void* stringProc2;
  void* serializeProc;
  void* deserializeProc;
  void* copyProc;
  void* prefetchProc;
  void* copyProc2;
  void* prefetchProc2;
  void* eventProc;
  void* accelRunProc;
};

using VdModuleInitProc = int (*)(VdFilterModule* module, const VdFilterFunctions* ff, int& version, int& compatible);
using VdModuleDeinitProc = void (*)(VdFilterModule* module, const VdFilterFunctions* ff);

struct VdFilterModule {
  VdFilterModule* next;
  VdFilterModule* prev;
  void* hInstModule;
  VdModuleInitProc initProc;
  VdModuleDeinitProc deinitProc;
};

struct VdFilterFunctions {
  VdFilterDefinition* (*addFilter)(VdFilterModule* module, VdFilterDefinition* definition, int length);
  void (*removeFilter)(VdFilterDefinition* definition);
  bool (*isFPUEnabled)();
  bool (*isMMXEnabled)();
  void (*InitVTables)(void** tables);
  void (*ExceptOutOfMemory)();
  void (*Except)(const char* format, ...);
  long (*getCPUFlags)();
  long (*getHostVersionInfo)(char* buffer, int length);
};
