// A filter module for the tests, built in several variants from this one
// file (TEST_MODULE_VARIANT): 0 the inverting filters, 1 a module claiming
// version 3, 2 a module claiming compatibility with version 16, 3 a module
// whose last filter has a blocked name, 4 a second module of plain filters.
#include <cstdio>
#include <cstring>
#include <string>

#include "TestFilterData.h"
#include "effects/vdfilter/VdFilterApi.h"

#ifndef TEST_MODULE_VARIANT
// Registers a table of filters with the host and removes it again, the variant choosing the table
// and the version numbers at compile time. The filters share RunInvert, Start and End and differ
// in their name and in their param and init procs. Those callbacks note what they were handed in
// the instance's LTestFilterData, where the tests find it. In variant 0 the first filter also has
// a script object, whose functions change that data, and WriteScript, which turns it back into a
// script line.
#define TEST_MODULE_VARIANT 0
#endif

namespace {

LTestFilterData* Data(const VdFilterActivation* fa) { return static_cast<LTestFilterData*>(fa->filter_data); }

int InitData(VdFilterActivation* fa, const VdFilterFunctions*) {
  // Clears the counters and the label first, then sets 255, which makes RunInvert a plain
  // inversion.
  std::memset(fa->filter_data, 0, sizeof(LTestFilterData));
  Data(fa)->amount = 255;
  return 0;
}

long ParamInPlace(VdFilterActivation* fa, const VdFilterFunctions*) {
  Data(fa)->seenWidth = fa->src->w;
  Data(fa)->seenHeight = fa->src->h;
  Data(fa)->seenPitch = static_cast<int32_t>(fa->src->pitch);
  return 0;
}

int Start(VdFilterActivation* fa, const VdFilterFunctions*) {
  ++Data(fa)->starts;
  return 0;
}

int End(VdFilterActivation* fa, const VdFilterFunctions*) {
  ++Data(fa)->ends;
  return 0;
}

// Inverts B, G and R and writes alpha 0 (the host must make it opaque).
int RunInvert(const VdFilterActivation* fa, const VdFilterFunctions*) {
  LTestFilterData* data = Data(fa);
  ++data->runs;
  const VdFilterBitmap* src = fa->src;
  const VdFilterBitmap* dst = fa->dst;
  // Taken before the loop, which overwrites this pixel when source and destination share one
  // buffer.
  data->firstPixelGreen = reinterpret_cast<const uint8_t*>(src->data)[1];
  for (int32_t y = 0; y < dst->h; ++y) {
    // Each bitmap steps by its own pitch in bytes, so the two may pad their rows differently.
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src->data) + y * src->pitch;
    uint8_t* d = reinterpret_cast<uint8_t*>(dst->data) + y * dst->pitch;
    for (int32_t x = 0; x < dst->w; ++x) {
      // Each byte is read before the same place is written, so this also works in place. With
      // amount 255 a 200 becomes 55. An amount of -1 gives the same, because the cast keeps only
      // the low eight bits of -201.
      d[4 * x] = static_cast<uint8_t>(data->amount - s[4 * x]);
      d[4 * x + 1] = static_cast<uint8_t>(data->amount - s[4 * x + 1]);
      d[4 * x + 2] = static_cast<uint8_t>(data->amount - s[4 * x + 2]);
      d[4 * x + 3] = 0;
    }
  }
  return 0;
}

// The added bit asks the host for separate source and destination buffers; the sizes are still
// noted by ParamInPlace.
long ParamSwap(VdFilterActivation* fa, const VdFilterFunctions* ff) { return ParamInPlace(fa, ff) | 1; }
long ParamRefuse(VdFilterActivation*, const VdFilterFunctions*) { return -1; }
// RunInvert loops over the destination's size, so only the left half of the picture is read: 64
// wide gives 32.
long ParamHalve(VdFilterActivation* fa, const VdFilterFunctions*) {
  fa->dst->w /= 2;
  return 0;
}

// Any count but two leaves the data as it was. A long label is cut to the 63 characters that fit
// before the final zero.
void ScriptConfig(void*, void* activation, const VdScriptValue* args, int count) {
  auto* fa = static_cast<VdFilterActivation*>(activation);
  if (count != 2) return;
  Data(fa)->amount = args[0].u.i;
  std::snprintf(Data(fa)->label, sizeof Data(fa)->label, "%s", *args[1].u.s);
}

void ScriptNumber(void*, void* activation, const VdScriptValue*, int) {
  Data(static_cast<VdFilterActivation*>(activation))->amount = -1;
}

// The letters after the 0 state the arguments in order, and ScriptConfig relies on them when it
// reads u.i and then u.s. The row of nulls ends the table.
const VdScriptFunctionDef kFunctions[] = {
    {reinterpret_cast<void*>(ScriptConfig), "Config", "0is"},
    {reinterpret_cast<void*>(ScriptNumber), "Number", "0d"},
    {nullptr, nullptr, nullptr},
};
VdScriptObject kScript = {nullptr, kFunctions, nullptr};

// Backslashes are doubled so that a parsed script gives the same label back: amount 255 and label
// a\b are written as Config(255, "a\\b").
bool WriteScript(VdFilterActivation* fa, const VdFilterFunctions*, char* buffer, int length) {
  std::string label;
  for (const char* c = Data(fa)->label; *c; ++c) {
    label.push_back(*c);
    if (*c == '\\') label.push_back('\\');
  }
  std::snprintf(buffer, static_cast<size_t>(length), "Config(%d, \"%s\")", Data(fa)->amount, label.c_str());
  return true;
}

// Writes an address into its data: never the same in two instances.
int InitPointer(VdFilterActivation* fa, const VdFilterFunctions* ff) {
  // Must come first, as its memset would wipe the address copied below.
  InitData(fa, ff);
  VdFilterActivation* self = fa;
  std::memcpy(Data(fa)->label, &self, sizeof self);
  return 0;
}

// Starts from zeros, so a proc not set here stays null. The size given here must cover
// LTestFilterData, because InitData clears that many bytes.
VdFilterDefinition Define(const char* name, VdFilterRunProc run, VdFilterParamProc param, VdFilterInitProc init) {
  VdFilterDefinition d = {};
  d.name = name;
  d.desc = "test filter";
  d.maker = "Roduvido tests";
  d.inst_data_size = sizeof(LTestFilterData);
  d.initProc = init;
  d.runProc = run;
  d.paramProc = param;
  d.startProc = Start;
  d.endProc = End;
  return d;
}

#if TEST_MODULE_VARIANT == 0
VdFilterDefinition filters[] = {
    Define("Invert", RunInvert, ParamInPlace, InitData),
    Define("Invert Swap", RunInvert, ParamSwap, InitData),
    Define("Raw Data", RunInvert, ParamInPlace, InitData),
    Define("Pointer Data", RunInvert, ParamInPlace, InitPointer),
    Define("Refuse", RunInvert, ParamRefuse, InitData),
    Define("Halve", RunInvert, ParamHalve, InitData),
    Define("MSU Cartoonizer v 3.0", RunInvert, ParamInPlace, InitData),
};
#elif TEST_MODULE_VARIANT == 3
VdFilterDefinition filters[] = {
    Define("Fine", RunInvert, ParamInPlace, InitData),
    Define("FF DEBAND", RunInvert, ParamInPlace, InitData),
};
#else
VdFilterDefinition filters[] = {
    Define("Other A", RunInvert, ParamInPlace, InitData),
    Define("Other B", RunInvert, ParamInPlace, InitData),
};
#endif

}  // namespace

extern "C" __attribute__((visibility("default"))) int VirtualdubFilterModuleInit2(VdFilterModule* module,
                                                                                   const VdFilterFunctions* ff,
                                                                                   int& version, int& compatible) {
#if TEST_MODULE_VARIANT == 0
  // Set before the loop below, so that addFilter is handed a complete definition.
  filters[0].script_obj = &kScript;
  filters[0].fssProc = WriteScript;
#endif
  for (VdFilterDefinition& d : filters)
    if (!ff->addFilter(module, &d, sizeof d)) return 1;
  // Normally 15 and 4. Variant 1 reports a version below its own compatible number, variant 2 a
  // compatible number above its version.
  version = TEST_MODULE_VARIANT == 1 ? 3 : 15;
  compatible = TEST_MODULE_VARIANT == 2 ? 16 : 4;
  return 0;
}

extern "C" __attribute__((visibility("default"))) void VirtualdubFilterModuleDeinit(VdFilterModule*,
                                                                                     const VdFilterFunctions* ff) {
  for (VdFilterDefinition& d : filters) ff->removeFilter(&d);
}
