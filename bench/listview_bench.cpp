// The list view's costs on the offscreen display: painting one page of 40
// report rows of a 10,000-row list against the raw cairo fills and
// pango_cairo_show_layout calls for the same rows (goal: within 1.3x), and
// sorting 10,000 items with LVM_SORTITEMSEX against std::stable_sort with
// the same comparison (goal: within 1.2x).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/WindowPaint.h"
#include "platform/controls/ListView.h"

namespace {

// A report list is filled through window messages with generated texts, then either repainted in
// full or sorted, and each job has a counterpart that does it without the list. The paint pair
// shows the same 40 rows, with the selected row at the bottom. The sort pair shares one key table
// and one comparison function. Keys are looked up by an item's position before the sort, so the
// list must be back in insertion order before each timed sort.
constexpr int32_t kRows = 10000;
constexpr int32_t kPageRows = 40;
constexpr int32_t kWidth = 600;
// The widths add up to 600, the same as kWidth, so the columns fill the window exactly.
constexpr int32_t kColumnWidths[] = {260, 160, 180};

// Handles the messages already waiting and returns when there are none, so leftover work from the
// setup does not fall into a timed loop.
void Pump() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) PlatformDispatchWindowMessage(m);
}

// Gives the text of one cell from its row number alone. Row 61 reads "clip_61.mp4", "1:21" and
// "1920 x 1080, 29 fps". Widening char by char is correct because the texts are plain ASCII.
std::u16string Cell(int32_t row, int32_t column) {
  const std::string text = column == 0   ? "clip_" + std::to_string(row) + ".mp4"
                           : column == 1 ? std::to_string(row % 60) + ":" + std::to_string(10 + row % 50)
                                         : "1920 x 1080, " + std::to_string(24 + row % 7) + " fps";
  return std::u16string(text.begin(), text.end());
}

// Returns a visible list with three columns and the given number of rows; the caller destroys it.
// The height is the header plus exactly 40 rows, which the cairo counterpart relies on to draw the
// same page.
PlatformWindow MakeList(int32_t rows) {
  PlatformRegisterStandardControls();
  PlatformWindow list = PlatformCreateWindow(0, kListViewClassName, u"", WS_POPUP | WS_VISIBLE | LVS_REPORT, 0, 0,
                                             kWidth, kHeaderHeight + kPageRows * kListRowHeight, 0, 0, nullptr);
  PlatformSendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
  const char16_t* titles[] = {u"Name", u"Length", u"Format"};
  for (int32_t c = 0; c < 3; ++c) {
    LListViewColumn col;
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.text = const_cast<char16_t*>(titles[c]);
    col.width = kColumnWidths[c];
    PlatformSendMessage(list, LVM_INSERTCOLUMNW, static_cast<uint64_t>(c), reinterpret_cast<int64_t>(&col));
  }
  // Redrawing is off while the rows go in, so the list need not repaint for each insertion. It is
  // turned on again before the pending messages are pumped.
  PlatformSendMessage(list, WM_SETREDRAW, 0, 0);
  for (int32_t r = 0; r < rows; ++r) {
    std::u16string name = Cell(r, 0);
    LListViewItem it;
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.item = r;
    it.text = name.data();
    // The parameter records the row's first position. CompareParams sorts by it to bring the list
    // back to that order.
    it.param = r;
    PlatformSendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<int64_t>(&it));
    for (int32_t c = 1; c < 3; ++c) {
      std::u16string text = Cell(r, c);
      it.subItem = c;
      it.text = text.data();
      PlatformSendMessage(list, LVM_SETITEMTEXTW, static_cast<uint64_t>(r), reinterpret_cast<int64_t>(&it));
    }
  }
  PlatformSendMessage(list, WM_SETREDRAW, 1, 0);
  Pump();
  return list;
}

void BM_ListViewPagePaint(benchmark::State& state) {
  PlatformWindow list = MakeList(kRows);
  // Scrolling down from the top until row 5000 is visible leaves it as the last row of the page,
  // so rows 4961 to 5000 show.
  PlatformSendMessage(list, LVM_ENSUREVISIBLE, kRows / 2, 0);
  LListViewItem selected;
  selected.state = selected.stateMask = LVIS_SELECTED;
  PlatformSendMessage(list, LVM_SETITEMSTATE, kRows / 2, reinterpret_cast<int64_t>(&selected));
  Pump();
  // Invalidating marks the whole window as needing paint, and the update flag makes the painting
  // happen within the call. Without the first there would be nothing to paint, and without the
  // second the work would wait for the message loop.
  for (auto _ : state) PlatformRedrawWindow(list, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  PlatformDestroyWindow(list);
}
BENCHMARK(BM_ListViewPagePaint)->Unit(benchmark::kMicrosecond);

// The same background, selected row and cell texts straight into cairo and pango.
void BM_ListRowsRawCairo(benchmark::State& state) {
  const int32_t height = kHeaderHeight + kPageRows * kListRowHeight;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, height);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Liberation Sans 8");
  pango_layout_set_font_description(layout, font);
  std::vector<std::string> cells;
  // With 10,000 rows and 40 to a page this is 5000 - 40 + 1 = 4961, so the last row drawn is 5000,
  // the one selected in the list.
  const int32_t first = kRows / 2 - kPageRows + 1;
  for (int32_t r = first; r < first + kPageRows; ++r)
    for (int32_t c = 0; c < 3; ++c) {
      const std::u16string t = Cell(r, c);
      // The texts are narrowed to UTF-8 before the loop, so only drawing and text layout are
      // timed.
      cells.emplace_back(t.begin(), t.end());
    }
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (int32_t row = 0; row < kPageRows; ++row) {
      const double y = kHeaderHeight + row * kListRowHeight;
      // The last row of the page stands for the selected one and gets its highlight before its
      // texts, which would otherwise be covered.
      if (row == kPageRows - 1) {
        cairo_rectangle(cr, 0, y, 600, kListRowHeight);
        cairo_set_source_rgb(cr, 0.8, 0.91, 1.0);
        cairo_fill(cr);
      }
      double x = 0;
      for (int32_t c = 0; c < 3; ++c) {
        cairo_move_to(cr, x + 6, y + 3);
        cairo_set_source_rgb(cr, 0, 0, 0);
        // One layout object serves all cells. Setting a new text drops the previous line layout,
        // so each cell is shaped again, as texts are stored row by row at row * 3 + column.
        pango_layout_set_text(layout, cells[static_cast<size_t>(row * 3 + c)].c_str(), -1);
        pango_cairo_show_layout(cr, layout);
        x += kColumnWidths[c];
      }
    }
    cairo_surface_flush(surface);
  }
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_ListRowsRawCairo)->Unit(benchmark::kMicrosecond);

// Keys by the items' places before a sort; many equal keys, so stability counts.
std::vector<int32_t>& Keys() {
  static std::vector<int32_t> keys = [] {
    std::vector<int32_t> k(kRows);
    // The fixed seed gives the same keys on every run. Spreading 10,000 keys over 1000 values
    // leaves about ten items to a key.
    std::mt19937 random(7);
    for (int32_t& key : k) key = static_cast<int32_t>(random() % 1000);
    return k;
  }();
  return keys;
}

// Takes item positions, not parameters, and uses them as indexes into the key table. Equal keys
// give 0, which leaves their order to the sort.
int32_t CompareKeys(int64_t a, int64_t b, int64_t) {
  const auto& keys = Keys();
  const int32_t ka = keys[static_cast<size_t>(a)], kb = keys[static_cast<size_t>(b)];
  return ka < kb ? -1 : ka > kb ? 1 : 0;
}

int32_t CompareParams(int64_t a, int64_t b, int64_t) { return a < b ? -1 : a > b ? 1 : 0; }

void BM_ListViewSortItemsEx(benchmark::State& state) {
  PlatformWindow list = MakeList(kRows);
  for (auto _ : state) {
    // Restoring the order is kept out of the measured time. The parameters are all different, so
    // this sort has exactly one result, whatever order the last pass left.
    state.PauseTiming();
    // Back to the first order, where the keys belong.
    PlatformSendMessage(list, LVM_SORTITEMS, 0, reinterpret_cast<int64_t>(&CompareParams));
    state.ResumeTiming();
    PlatformSendMessage(list, LVM_SORTITEMSEX, 0, reinterpret_cast<int64_t>(&CompareKeys));
  }
  PlatformDestroyWindow(list);
}
BENCHMARK(BM_ListViewSortItemsEx)->Unit(benchmark::kMicrosecond);

void BM_StableSortReference(benchmark::State& state) {
  std::vector<int32_t> order(kRows);
  // Called through a pointer, as the list calls its caller's comparison.
  LListViewCompare compare = &CompareKeys;
  // Hides the pointer's value from the optimizer, which could otherwise inline the comparison and
  // make the reference cheaper than a real indirect call.
  benchmark::DoNotOptimize(compare);
  for (auto _ : state) {
    // The order is refilled in each pass, because sorting an already sorted sequence would be a
    // different task. This small fill is part of the measured time.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [compare](int32_t a, int32_t b) { return compare(a, b, 0) < 0; });
    benchmark::DoNotOptimize(order.data());
  }
}
BENCHMARK(BM_StableSortReference)->Unit(benchmark::kMicrosecond);

}  // namespace
