// Fit and arrangement of a 40-cell layout grid (8 rows of 5 cells, the
// first column stretching), against GTK 4's GtkGrid measuring and
// allocating the same cells. GTK needs a display (run under Xvfb); without
// one its anchor is skipped and says so.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include "ui/layout/LayoutBox.h"

namespace {

constexpr int kRows = 8;
constexpr int kColumns = 5;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

int CellWidth(int column) { return 40 + 10 * column; }
constexpr int kCellHeight = 20;

void BM_LayoutBoxFitAndMove(benchmark::State& state) {
  LLayoutBox box;
  for (int r = 0; r < kRows; ++r) {
    box.BeginRow();
    for (int c = 0; c < kColumns; ++c) box.AddControlCell(1000 + r * kColumns + c, CellWidth(c), kCellHeight, c == 0 ? 100 : 0, 0, 0, 0);
    box.EndRow();
  }
  box.Finish(nullptr);
  box.fitOnArrange = false;
  for (auto _ : state) {
    box.Fit(1.0, kWidth);
    box.Move(nullptr, 0, 0, kWidth, kHeight);
    benchmark::DoNotOptimize(box.columnPos.data());
  }
}
BENCHMARK(BM_LayoutBoxFitAndMove);

void BM_GtkGridMeasureAndAllocate(benchmark::State& state) {
  static const bool gtk = gtk_init_check();
  if (!gtk) {
    state.SkipWithError("no display: GTK 4 cannot start (run under Xvfb for the anchor)");
    return;
  }
  GtkWidget* grid = gtk_grid_new();
  g_object_ref_sink(grid);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      GtkWidget* cell = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
      gtk_widget_set_size_request(cell, CellWidth(c), kCellHeight);
      gtk_widget_set_hexpand(cell, c == 0);
      gtk_grid_attach(GTK_GRID(grid), cell, c, r, 1, 1);
    }
  }
  for (auto _ : state) {
    // Everything measured again, as the layout box does on each fit.
    gtk_widget_queue_resize(grid);
    int minimum = 0, natural = 0;
    gtk_widget_measure(grid, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, &natural, nullptr, nullptr);
    gtk_widget_measure(grid, GTK_ORIENTATION_VERTICAL, kWidth, &minimum, &natural, nullptr, nullptr);
    gtk_widget_allocate(grid, kWidth, kHeight, -1, nullptr);
    benchmark::DoNotOptimize(minimum);
  }
  g_object_unref(grid);
}
BENCHMARK(BM_GtkGridMeasureAndAllocate);

}  // namespace
