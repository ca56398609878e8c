/*
 * Loads filter modules from copies of their files and keeps the registry of the filters they
 * offer. A path needs a grant, its SHA-256 digest, before LoadCopy will open it; the module's init
 * call then registers filters through the callback table, which leads back to the one host
 * instance. UnloadModule undoes this in reverse. The lock is recursive because public methods call
 * each other and modules call back while it is held. Filter ids and module paths are the handles
 * for walking, describing and testing what is loaded.
 */
#include "effects/vdfilter/VdFilterHost.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "base/containers/CheckedAlloc.h"
#include "base/digests/Sha256.h"
#include "base/formats/ParamMap.h"
#include "base/text/CharsetConversion.h"
#include "base/text/Escape.h"
#include "effects/vdfilter/VdFilterInstance.h"

namespace {

// Names of filters that are known to take the process down.
const char* const kBlockedFilters[] = {"ff bilateral", "ff bwdif deinterlace", "ff deband",   "ff deblock",
                                       "ff nlmeans",   "ff smartblur",         "ff unsharp", "ff vaguedenoiser"};

// Bounds the loop in ReadModuleList, whatever count the saved text claims.
constexpr int32_t kMostListedModules = 1000;

// Called for the pieces of a file while it is copied, with the running hash as context, so the
// digest covers the copied bytes without a second read.
void HashPiece(void* context, const uint8_t* bytes, size_t count) {
  static_cast<LSha256*>(context)->Update(bytes, count);
}

// Each step writes two digits and a terminator that the next step overwrites; the last terminator
// lands in out[64], hence 65 characters.
void HexOf(const uint8_t digest[32], char out[65]) {
  for (int i = 0; i < 32; ++i) std::snprintf(out + 2 * i, 3, "%02x", digest[i]);
}

// Takes exactly 64 hex digits of either case; "1f" becomes 1 * 16 + 15 = 31. A bad digit returns
// false with out possibly part filled, so callers must drop it then.
bool DigestOfHex(const char* hex, uint8_t out[32]) {
  if (!hex || std::strlen(hex) != 64) return false;
  for (int i = 0; i < 32; ++i) {
    unsigned value = 0;
    for (int k = 0; k < 2; ++k) {
      char c = hex[2 * i + k];
      int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (v < 0) return false;
      value = value * 16 + static_cast<unsigned>(v);
    }
    out[i] = static_cast<uint8_t>(value);
  }
  return true;
}

// The copy exists just to drive the hash and is discarded at once. On failure out is left
// untouched.
bool FileDigest(const char* path, uint8_t out[32]) {
  LSha256 sha;
  LPluginCopy copy;
  // The digest is taken from the bytes as they are copied, as at every load.
  if (!PlatformMakePluginCopy(path, &copy, HashPiece, &sha)) return false;
  PlatformDiscardPluginCopy(&copy);
  sha.Finish();
  sha.DigestBytes(out);
  return true;
}

// The callback table's slots.
VdFilterDefinition* CbAddFilter(VdFilterModule* module, VdFilterDefinition* definition, int) {
  return LVdFilterHost::Instance().AddFilter(module, definition);
}
void CbRemoveFilter(VdFilterDefinition* definition) { LVdFilterHost::Instance().RemoveFilter(definition); }
bool CbTrue() { return true; }
void CbInitVTables(void** tables) {
  if (tables) tables[0] = VdBitmapOpsTable();
}
void CbNothing() {}
void CbExcept(const char*, ...) {}
long CbCpuFlags() { return 62; }
// Cuts the text to length - 1 characters so the terminator fits: a length of 10 gives 9 characters
// and a zero. Without a buffer just the number is returned.
long CbHostVersion(char* buffer, int length) {
  static const char kText[] = "VirtualDub 1.7.8 (build 28346/release) by Trellwick";
  if (buffer && length > 0) {
    size_t n = sizeof kText - 1 < static_cast<size_t>(length - 1) ? sizeof kText - 1 : static_cast<size_t>(length - 1);
    std::memcpy(buffer, kText, n);
    buffer[n] = 0;
  }
  return 28346;
}

const VdFilterFunctions kCallbacks = {CbAddFilter, CbRemoveFilter, CbTrue,    CbTrue,       CbInitVTables,
                                      CbNothing,   CbExcept,       CbCpuFlags, CbHostVersion};

// The bitmap operations (member functions: the bitmap comes first).
void* OpSelf(VdFilterBitmap* b) { return b; }
void OpInit(VdFilterBitmap* b, void* data, int32_t w, int32_t h, int32_t depth) {
  b->data = static_cast<uint32_t*>(data);
  b->w = w;
  b->h = h;
  b->depth = depth;
  // Bits are rounded up to whole bytes, with no padding between rows: 10 pixels at 24 bits give 30
  // bytes, 5 pixels at 1 bit give 1.
  b->pitch = (static_cast<ptrdiff_t>(w) * depth + 7) / 8;
  b->size = b->pitch * h;
}
void OpNothing(VdFilterBitmap*) {}
bool OpFalse(VdFilterBitmap*) { return false; }

struct LVdBitmapOps {
  void* slots[17];
};

// Modules pick an operation by its slot position, so entries must not be moved or dropped. Slots 8
// to 15 answer false.
const LVdBitmapOps kBitmapOps = {{
    reinterpret_cast<void*>(OpSelf),    reinterpret_cast<void*>(OpInit),    reinterpret_cast<void*>(OpNothing),
    reinterpret_cast<void*>(OpNothing), reinterpret_cast<void*>(OpNothing), reinterpret_cast<void*>(OpNothing),
    reinterpret_cast<void*>(OpNothing), reinterpret_cast<void*>(OpNothing), reinterpret_cast<void*>(OpFalse),
    reinterpret_cast<void*>(OpFalse),   reinterpret_cast<void*>(OpFalse),   reinterpret_cast<void*>(OpFalse),
    reinterpret_cast<void*>(OpFalse),   reinterpret_cast<void*>(OpFalse),   reinterpret_cast<void*>(OpFalse),
    reinterpret_cast<void*>(OpFalse),   reinterpret_cast<void*>(OpNothing),
}};


// The value is URL-encoded but the key is written as it stands, so keys must need no escaping. A
// null value still leaves "key=" in the text.
void AppendPair(std::string* out, const char* key, const char* value) {
  LStringA encoded;
  UrlEncodeAppendA(&encoded, value ? value : "");
  if (!out->empty()) out->push_back('&');
  out->append(key);
  out->push_back('=');
  if (encoded.data) out->append(encoded.data, encoded.length);
}

}  // namespace

const VdFilterFunctions* VdHostCallbacks() { return &kCallbacks; }
void* VdBitmapOpsTable() { return const_cast<LVdBitmapOps*>(&kBitmapOps); }

// The name needs to match just in its first 8 letters, in any case, so a version suffix is
// accepted; the maker must match exactly.
bool IsDeshakerFilter(const VdFilterDefinition& d) {
  return d.name && strncasecmp(d.name, "Deshaker", 8) == 0 && d.maker && std::strcmp(d.maker, "Gunnar Thalin") == 0;
}

void SetVdModuleFirstUseHook(LVdFilterHost::FirstUseHook hook) {
  LVdFilterHost::Instance().InstallFirstUseHook(hook);
}

// Built on the first call and shared from then on; the module callbacks carry no host pointer and
// reach the registry through here.
LVdFilterHost& LVdFilterHost::Instance() {
  static LVdFilterHost host;
  return host;
}

// Takes no lock, so callers hold it. The pointer goes into the vector and is valid until grants_
// next changes. Paths compare as plain text, so two spellings of one file need two grants.
const LVdModuleGrant* LVdFilterHost::FindGrant(const std::string& path) const {
  for (const LVdModuleGrant& g : grants_)
    if (g.path == path) return &g;
  return nullptr;
}

// The grant has to be stored before LoadModule, because LoadCopy refuses a path without one.
// Adding a known path again replaces its digest, and a failed load removes the grant, even one
// that was there before.
bool LVdFilterHost::AddUserModule(const char* path) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!path || !path[0]) return false;
  LVdModuleGrant grant;
  grant.path = path;
  if (!FileDigest(path, grant.sha256)) return false;
  bool had = false;
  for (LVdModuleGrant& g : grants_) {
    if (g.path == grant.path) {
      g = grant;
      had = true;
    }
  }
  if (!had) grants_.push_back(grant);
  if (LoadModule(path)) return true;
  for (size_t i = 0; i < grants_.size(); ++i)
    if (grants_[i].path == grant.path) grants_.erase(grants_.begin() + static_cast<std::ptrdiff_t>(i));
  return false;
}

// Keeps one permanent module per path. Temporary copies are not counted, so a path that has just
// those still gets its own permanent load.
bool LVdFilterHost::LoadModule(const char* path) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!path || !path[0]) return false;
  std::string p(path, strnlen(path, 260));
  for (const auto& m : modules_)
    if (!m->temporary && m->path == p) return true;
  return LoadCopy(p, false) != nullptr;
}

// Loads a further copy on each call, even when the path is loaded already; it stays listed until
// UnloadModule.
LVdModule* LVdFilterHost::LoadTemporaryCopy(const char* path) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!path || !path[0]) return nullptr;
  std::string p(path);
  if (!FindGrant(p)) return nullptr;
  bool firstUse = true;
  for (const std::string& u : used_) firstUse = firstUse && u != p;
  if (firstUse) {
    // Recorded before the hook runs, so a hook that comes back here for the same path does not
    // fire again.
    used_.push_back(p);
    if (firstUse_) firstUse_();
  }
  return LoadCopy(p, true);
}

// Callers hold the lock, since the module's init call changes filters_. A failure before the
// module is listed has to discard the file copy itself; after that UnloadModule does the whole
// cleanup.
LVdModule* LVdFilterHost::LoadCopy(const std::string& path, bool temporary) {
  const LVdModuleGrant* grant = FindGrant(path);
  if (!grant) return nullptr;
  auto module = std::unique_ptr<LVdModule>(new (std::nothrow) LVdModule);
  if (!module) {
    ReportAllocationFailure();
    return nullptr;
  }
  module->path = path;
  module->temporary = temporary;
  LSha256 sha;
  if (!PlatformMakePluginCopy(path.c_str(), &module->copy, HashPiece, &sha)) return nullptr;
  sha.Finish();
  uint8_t digest[32];
  sha.DigestBytes(digest);
  // The file changed since the user added it: it is not the code they chose.
  if (std::memcmp(digest, grant->sha256, 32) != 0) {
    PlatformDiscardPluginCopy(&module->copy);
    return nullptr;
  }
  void* library = PlatformLoadPluginCopy(module->copy);
  if (!library) {
    PlatformDiscardPluginCopy(&module->copy);
    return nullptr;
  }
  module->record.hInstModule = library;
  module->record.initProc = reinterpret_cast<VdModuleInitProc>(PlatformPluginSymbol(library, "VirtualdubFilterModuleInit2"));
  module->record.deinitProc =
      reinterpret_cast<VdModuleDeinitProc>(PlatformPluginSymbol(library, "VirtualdubFilterModuleDeinit"));
  // Ownership moves into modules_ below, so this plain pointer serves the rest of the function and
  // the result.
  LVdModule* m = module.get();
  bool accepted = false;
  if (m->record.initProc && m->record.deinitProc) {
    // Both go in by reference and the module may rewrite them. The two version ranges must
    // overlap: a module answering 12 and 9 passes, one that is compatible down to just 16 is
    // refused.
    int version = kVdFilterApiVersion;
    int compatible = kVdFilterApiCompatible;
    accepted = m->record.initProc(&m->record, &kCallbacks, version, compatible) == 0 &&
               version >= kVdFilterApiCompatible && compatible <= kVdFilterApiVersion;
  }
  if (accepted) {
    // AddFilter hands out rising ids, so the module's highest id is the filter it registered last.
    const LVdFilterDef* last = nullptr;
    for (const auto& f : filters_)
      if (f->definition.module == &m->record && (!last || f->id > last->id)) last = f.get();
    if (last) {
      char16_t lower[260];
      // The blocked names are lower case, so a folded copy is compared and the registered name
      // keeps its spelling.
      std::memcpy(lower, last->name, sizeof lower);
      for (char16_t& c : lower)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
      for (const char* blocked : kBlockedFilters) {
        bool same = true;
        size_t i = 0;
        for (; blocked[i] && same; ++i) same = lower[i] == static_cast<char16_t>(blocked[i]);
        // Requiring the end of the name here makes it a whole-name match: "ff deband" is refused,
        // "ff deband2" is not.
        if (same && lower[i] == 0) accepted = false;
      }
    }
  }
  // Listed even when refused, because UnloadModule acts just on modules it finds in the list; that
  // way a refused module also loses its filters, library and file copy.
  modules_.push_back(std::move(module));
  if (!accepted) {
    UnloadModule(m);
    return nullptr;
  }
  m->failed = false;
  return m;
}

// The pointer is compared, not followed, until it is found in the list, so null or an already
// unloaded module is ignored. Pointers to the module's filters are invalid afterwards.
void LVdFilterHost::UnloadModule(LVdModule* module) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!module) return;
  std::unique_ptr<LVdModule> owned;
  for (size_t i = 0; i < modules_.size(); ++i) {
    if (modules_[i].get() == module) {
      owned = std::move(modules_[i]);
      modules_.erase(modules_.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  if (!owned) return;
  // Runs while the library is still loaded and the filters are still registered, since the module
  // may call removeFilter from here.
  if (owned->record.deinitProc) owned->record.deinitProc(&owned->record, &kCallbacks);
  // Filters the module left registered would point into unloaded code.
  for (size_t i = filters_.size(); i-- > 0;)
    if (filters_[i]->definition.module == &owned->record) filters_.erase(filters_.begin() + static_cast<std::ptrdiff_t>(i));
  // The library goes before the file copy it was loaded from, and after the last use of the
  // module's code.
  PlatformUnloadPlugin(owned->record.hInstModule);
  PlatformDiscardPluginCopy(&owned->copy);
}

// Refuses permanent modules. On success the filter entry goes with its module, so the id no longer
// resolves.
bool LVdFilterHost::UnloadTempModuleOfFilter(int32_t id) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  LVdFilterDef* f = FindFilter(id);
  LVdModule* m = f ? ModuleOfFilter(*f) : nullptr;
  if (!m || !m->temporary) return false;
  UnloadModule(m);
  return true;
}

// Reached from a module's init call while the loading method holds the lock. The module gets its
// own definition pointer back, not the host's copy.
VdFilterDefinition* LVdFilterHost::AddFilter(VdFilterModule* module, VdFilterDefinition* definition) {
  if (!definition) return nullptr;
  auto filter = std::unique_ptr<LVdFilterDef>(new (std::nothrow) LVdFilterDef);
  if (!filter) {
    ReportAllocationFailure();
    return nullptr;
  }
  int32_t id = 0;
  // One above the highest id present: 0, 1 and 4 give 5, an empty registry gives 0. An id can
  // return once the highest filter is removed.
  for (const auto& f : filters_)
    if (f->id + 1 > id) id = f->id + 1;
  filter->id = id;
  // A shallow copy: its texts and procedures still point into the module, so the entry must be
  // gone before the library is unloaded.
  filter->definition = *definition;
  filter->definition.module = module;
  // Kept because removeFilter names a filter by the module's own address, which the copy does not
  // have.
  filter->original = definition;
  Utf8ToWideN(filter->name, definition->name ? definition->name : "", 260);
  Utf8ToWideN(filter->maker, definition->maker ? definition->maker : "", 260);
  filter->name[259] = filter->maker[259] = 0;
  filter->deshaker = IsDeshakerFilter(*definition);
  filters_.push_back(std::move(filter));
  return definition;
}

void LVdFilterHost::RemoveFilter(VdFilterDefinition* definition) {
  if (!definition) return;
  for (size_t i = 0; i < filters_.size(); ++i) {
    if (filters_[i]->original == definition) {
      filters_.erase(filters_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

// Entries are held by pointer, so the result survives additions to the registry, but not the
// removal of that filter or the unloading of its module.
LVdFilterDef* LVdFilterHost::FindFilter(int32_t id) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (const auto& f : filters_)
    if (f->id == id) return f.get();
  return nullptr;
}

// The second test also accepts a filter whose record is a different one with the same library
// handle.
LVdModule* LVdFilterHost::ModuleOfFilter(const LVdFilterDef& filter) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (const auto& m : modules_)
    if (&m->record == filter.definition.module ||
        (filter.definition.module && m->record.hInstModule == filter.definition.module->hInstModule))
      return m.get();
  return nullptr;
}

// Finds a filter's twin in another copy of its module, where the id differs. Name, description and
// maker must agree in their first 259 bytes, with null equal to empty; comparing the record's
// address keeps copies of one file apart.
LVdFilterDef* LVdFilterHost::FindFilterInModule(const LVdModule* module, const char* name, const char* desc,
                                                const char* maker) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto same = [](const char* a, const char* b) { return std::strncmp(a ? a : "", b ? b : "", 259) == 0; };
  for (const auto& f : filters_) {
    if (f->definition.module != &module->record) continue;
    if (same(f->definition.name, name) && same(f->definition.desc, desc) && same(f->definition.maker, maker))
      return f.get();
  }
  return nullptr;
}

// An unknown id, or a filter without a module, counts as temporary, which keeps it out of the
// listings below.
bool LVdFilterHost::IsTempFilter(int32_t id) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  LVdFilterDef* f = FindFilter(id);
  LVdModule* m = f ? ModuleOfFilter(*f) : nullptr;
  return !m || m->temporary;
}

int32_t LVdFilterHost::FirstFilterId() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (const auto& f : filters_)
    if (!IsTempFilter(f->id)) return f->id;
  return -1;
}

// Walks in registration order from FirstFilterId until -1. An id that is no longer registered also
// gives -1, so removing the current filter ends a walk early.
int32_t LVdFilterHost::NextFilterId(int32_t id) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  bool after = false;
  for (const auto& f : filters_) {
    if (after && !IsTempFilter(f->id)) return f->id;
    if (f->id == id) after = true;
  }
  return -1;
}

int32_t LVdFilterHost::FindDeshakerFilterId() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (const auto& f : filters_)
    if (f->deshaker && !IsTempFilter(f->id)) return f->id;
  return -1;
}

// Steps through the permanent modules in load order; the last path and an unknown one both give an
// empty text.
std::string LVdFilterHost::NextModulePath(const std::string& path) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  bool after = false;
  for (const auto& m : modules_) {
    if (after && !m->temporary) return m->path;
    if (!m->temporary && m->path == path) after = true;
  }
  return {};
}

// The output is cleared first and filled at the very end, so an unknown filter or a failed Init
// leaves it empty.
void LVdFilterHost::GetFilterDescription(int32_t id, std::string* out, bool allowRaw) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  out->clear();
  LVdFilterDef* f = id >= 0 ? FindFilter(id) : nullptr;
  LVdModule* m = f ? ModuleOfFilter(*f) : nullptr;
  if (!m) return;
  // The caller's permission is tested first, which spares loading two module copies when raw data
  // is allowed anyway.
  const bool raw = allowRaw || IsConfigSaveable(id);
  f = FindFilter(id);  // the saveability test loads and unloads copies
  if (!f) return;
  LVdFilterInstance instance(*f);
  if (!instance.Init()) return;
  std::string data;
  instance.GetConfigText(&data, raw);
  instance.Deinit();
  std::string path = m->path.substr(0, 259);
  AppendPair(out, "path", path.c_str());
  AppendPair(out, "name", f->definition.name);
  AppendPair(out, "desc", f->definition.desc);
  AppendPair(out, "maker", f->definition.maker);
  AppendPair(out, "data", data.c_str());
}

// Decides whether the instance data can be kept as raw bytes: the filter is started several times
// and its data must come out the same each time. Data holding addresses would differ between
// starts.
bool LVdFilterHost::IsConfigSaveable(int32_t id) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  LVdFilterDef* f = FindFilter(id);
  LVdModule* m = f ? ModuleOfFilter(*f) : nullptr;
  if (!m) return false;
  const VdFilterDefinition& d = f->definition;
  if (!d.initProc && !d.paramProc) return true;
  // Initialisation as the test needs it: init when present, else a param
  // call that must not refuse.
  auto start = [](LVdFilterInstance& i) {
    if (i.Definition()->initProc) return i.Init();
    return i.IsUsable() && i.Definition()->paramProc(&i.activation, VdHostCallbacks()) != kVdFilterParamNotSupported;
  };
  // Two missing blocks count as equal, one missing block as different; otherwise every byte has to
  // match.
  auto compare = [](LVdFilterInstance& x, LVdFilterInstance& y, int size) -> int {
    bool xNone = !x.activation.filter_data, yNone = !y.activation.filter_data;
    if (xNone || yNone) return xNone && yNone ? 1 : 0;
    return std::memcmp(x.activation.filter_data, y.activation.filter_data, static_cast<size_t>(size)) == 0 ? 1 : 0;
  };
  {
    // Both are alive together, so memory they allocate has different addresses and a stored
    // pointer to it shows up as a difference.
    LVdFilterInstance a(*f), b(*f);
    if (!start(a) || !start(b)) return false;
    int same = compare(a, b, d.inst_data_size);
    a.Deinit();
    b.Deinit();
    if (!same) return false;
  }
  const std::string path = m->path;
  const std::string name = d.name ? d.name : "", desc = d.desc ? d.desc : "", maker = d.maker ? d.maker : "";
  // Instances of one loaded module share its code and static data, so pointers to those look equal
  // above; two separate copies can reveal them. Calling LoadCopy directly also leaves the
  // first-use hook alone.
  LVdModule* copyC = LoadCopy(path, true);
  LVdModule* copyD = LoadCopy(path, true);
  bool result = false;
  LVdFilterDef* c = copyC ? FindFilterInModule(copyC, name.c_str(), desc.c_str(), maker.c_str()) : nullptr;
  LVdFilterDef* e = copyD ? FindFilterInModule(copyD, name.c_str(), desc.c_str(), maker.c_str()) : nullptr;
  if (c && e) {
    LVdFilterInstance ic(*c), id2(*e);
    if (start(ic) && start(id2)) result = compare(ic, id2, c->definition.inst_data_size) != 0;
    ic.Deinit();
    id2.Deinit();
  }
  // The instances ended with the block above, before their code goes away. A copy that failed to
  // load is null, which UnloadModule ignores.
  UnloadModule(copyC);
  UnloadModule(copyD);
  return result;
}

// Keys are numbered by list position and the count includes temporary modules, so numbers can have
// gaps: permanent modules at 0 and 2 around a temporary one give modules=3 with entries 0 and 2.
void LVdFilterHost::WriteModuleList(std::string* out) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  LParamMap map;
  map.SetInt("modules", static_cast<int32_t>(modules_.size()));
  for (size_t n = 0; n < modules_.size(); ++n) {
    const LVdModule& m = *modules_[n];
    const LVdModuleGrant* grant = FindGrant(m.path);
    if (m.temporary || !grant) continue;
    char key[32];
    std::snprintf(key, sizeof key, "modulepath%zu", n);
    map.SetString(key, m.path.c_str());
    char hex[65];
    HexOf(grant->sha256, hex);
    std::snprintf(key, sizeof key, "modulesha%zu", n);
    map.SetString(key, hex);
  }
  LStringA text;
  map.WriteText(&text);
  out->assign(text.data ? text.data : "", text.length);
}

// Reads the first line if it starts with "module" and returns the caller's text from the next line
// on; other text, or null, comes back unchanged.
const char* LVdFilterHost::ReadModuleList(const char* text) {
  if (!text || std::strncmp(text, "module", 6) != 0) return text;
  size_t lineLength = std::strcspn(text, "\r\n");
  std::string line(text, lineLength);
  const char* after = text + lineLength;
  // A two-character line end in either order is skipped as one. At the end of the text the result
  // stays on the terminator.
  if ((after[0] == '\r' && after[1] == '\n') || (after[0] == '\n' && after[1] == '\r'))
    after += 2;
  else if (after[0])
    ++after;
  LParamMap map;
  map.Parse(line.c_str());
  int64_t count = map.GetInt("modules", 0);
  if (count > kMostListedModules) count = kMostListedModules;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (int32_t i = 0; i < count; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "modulepath%d", i);
    std::string path = map.Get(key, "");
    std::snprintf(key, sizeof key, "modulesha%d", i);
    LVdModuleGrant grant;
    // Also passes over the number gaps WriteModuleList leaves, since a missing path reads as
    // empty.
    if (path.empty() || !DigestOfHex(map.Get(key, ""), grant.sha256)) continue;
    grant.path = path;
    // A grant already held wins over the digest in the saved text.
    if (!FindGrant(path)) grants_.push_back(grant);
    LoadModule(path.c_str());
  }
  return after;
}

// Tells whether the path has a grant, not whether its module is loaded.
bool LVdFilterHost::IsGrantedModule(const char* path) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return path && FindGrant(path) != nullptr;
}

// Modules go first, because their deinit calls may still use the registry. Clearing used_ lets the
// first-use hook, which stays installed, fire again for each path.
void LVdFilterHost::ResetForTesting() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  while (!modules_.empty()) UnloadModule(modules_.back().get());
  filters_.clear();
  grants_.clear();
  used_.clear();
}
