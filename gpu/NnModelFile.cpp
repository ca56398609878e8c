/*
 * Reads and writes network parameters as nested chunks: layers hold units, and units hold weights
 * and an optional bias. Reading descends one function per level, all sharing one reader and one
 * allowance that shrinks as records and floats are accepted. Since the nested readers move the
 * same file, each level seeks back to the end of its child before going on. Writing mirrors the
 * nesting and commits the new file only if every write succeeded.
 */
#include "gpu/NnModelFile.h"

#include <cstring>
#include <new>

#include "base/bytes/ByteOrder.h"
#include "base/files/BufferedFile.h"
#include "base/formats/SdfNewFile.h"
#include "base/formats/SdfReader.h"

namespace {

struct LModelReadState {
  LSdfReader* reader;
  // What remains of the caller's cap for the whole file. Layer and unit records take one each as
  // well, so one layer of two units with 3 weights each uses 1 + 2 + 6 = 9.
  uint64_t floatsLeft;
};

bool ReadWeights(LModelReadState* state, LSdfChildIterator* item, LNnModelUnit* unit) {
  uint64_t bytes = static_cast<uint64_t>(item->child.length);
  // The length is checked before anything is allocated, so a false size cannot demand memory
  // beyond the allowance.
  if (item->child.type != kSdfRaw || bytes % 4 != 0 || bytes / 4 > state->floatsLeft) return false;
  uint64_t count = bytes / 4;
  state->floatsLeft -= count;
  std::vector<float> weights;
  // The count was checked against the file's size and the cap above.
  weights.resize(count);
  std::vector<uint8_t> raw(bytes);
  if (bytes && !SdfReadPayload(item, raw.data(), bytes)) return false;
  for (uint64_t i = 0; i < count; ++i) {
    // Assembling the bits from little-endian bytes and copying them keeps the value exact on hosts
    // of either byte order.
    uint32_t bits = LoadLE32(raw.data() + 4 * i);
    std::memcpy(&weights[i], &bits, 4);
  }
  unit->weights.swap(weights);
  return true;
}

bool ReadUnit(LModelReadState* state, const LSdfChunk& chunk, LNnModelUnit* unit) {
  for (LSdfChildIterator item(state->reader, chunk); SdfChildValid(&item); state->reader->NextChild(&item)) {
    if (item.child.tag == kNnWeightsTag) {
      if (!ReadWeights(state, &item, unit)) return false;
    } else if (item.child.tag == kNnBiasTag && item.child.type == kSdfFloat) {
      if (!SdfReadFloat(&item, &unit->bias)) return false;
      unit->hasBias = true;
    } else {
      SdfSkipItem(&item);
    }
  }
  // The loop ends at the last child and also on damage; the reader's flag tells the two apart.
  return state->reader->ok;
}

bool ReadLayer(LModelReadState* state, const LSdfChunk& chunk, LNnModelLayer* layer) {
  for (LSdfChildIterator unit(state->reader, chunk); SdfChildValid(&unit); state->reader->NextChild(&unit)) {
    if (unit.child.tag != kNnUnitTag) {
      SdfSkipItem(&unit);
      continue;
    }
    // Each unit record costs memory too: count it against the cap.
    if (state->floatsLeft == 0) return false;
    --state->floatsLeft;
    // The record is added before the type check, so a unit that is not a container still holds its
    // place as an empty one.
    layer->units.emplace_back();
    LSdfChunk child = unit.child;
    if (child.type != kSdfContainer) {
      SdfSkipItem(&unit);
      continue;
    }
    if (!ReadUnit(state, child, &layer->units.back())) return false;
    // Reading the items leaves the file somewhere inside the unit; data at 100 with length 40
    // continues at 140.
    state->reader->file->Seek(static_cast<uint64_t>(child.dataOffset + child.length));
  }
  return state->reader->ok;
}

}  // namespace

int32_t ReadNnModelFile(const char16_t* path, uint64_t maxFloats, std::vector<LNnModelLayer>* layers) {
  layers->clear();
  LBufferedFile file;
  if (!path || !file.Open(path, 0)) return 2;
  LSdfReader reader(&file);
  if (!reader.Open(kSdfKindNeuralNetwork)) return 2;
  LModelReadState state{&reader, maxFloats};
  // Layers gather in a local list and are swapped in at the end, so a failure midway leaves the
  // caller's list empty.
  std::vector<LNnModelLayer> read;
  for (LSdfChildIterator layer(&reader, reader.root); SdfChildValid(&layer); reader.NextChild(&layer)) {
    if (layer.child.tag != kNnLayerTag) {
      SdfSkipItem(&layer);
      continue;
    }
    if (state.floatsLeft == 0) return 2;
    --state.floatsLeft;
    read.emplace_back();
    LSdfChunk child = layer.child;
    if (child.type != kSdfContainer) {
      SdfSkipItem(&layer);
      continue;
    }
    if (!ReadLayer(&state, child, &read.back())) return 2;
    file.Seek(static_cast<uint64_t>(child.dataOffset + child.length));
  }
  if (!reader.ok) return 2;
  layers->swap(read);
  return 0;
}

bool WriteNnModelFile(const char16_t* path, const std::vector<LNnModelLayer>& layers) {
  LSdfNewFile out;
  if (!out.Begin(path, kSdfKindNeuralNetwork)) return false;
  LSdfWriter& writer = out.writer;
  for (const LNnModelLayer& layer : layers) {
    writer.BeginChunk(kNnLayerTag, kSdfContainer, -1);
    for (const LNnModelUnit& unit : layer.units) {
      writer.BeginChunk(kNnUnitTag, kSdfContainer, -1);
      if (unit.hasBias) writer.WriteFloat(kNnBiasTag, unit.bias);
      writer.BeginChunk(kNnWeightsTag, kSdfRaw, -1);
      for (float value : unit.weights) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        uint8_t bytes[4];
        StoreLE32(bytes, bits);
        writer.WriteRaw(bytes, 4);
      }
      // Closes the weights chunk, then the unit around it.
      writer.EndChunk();
      writer.EndChunk();
    }
    writer.EndChunk();
  }
  return writer.ok && out.Commit(5000);
}
