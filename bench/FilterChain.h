// One FFmpeg filter between a buffer source and a buffer sink, the reference
// side of several benchmarks.
#pragma once

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include <string>

// The configured graph, or null (nothing left allocated) when it could not
// be built; sourceArgs describe the buffer source's frames.
inline AVFilterGraph* MakeFilterChain(const std::string& sourceArgs, const char* filter, const std::string& args,
                                      int threads, AVFilterContext** source, AVFilterContext** sink) {
  AVFilterGraph* graph = avfilter_graph_alloc();
  if (!graph) return nullptr;
  graph->nb_threads = threads;
  AVFilterContext* node = nullptr;
  if (avfilter_graph_create_filter(source, avfilter_get_by_name("buffer"), "in", sourceArgs.c_str(), nullptr, graph) <
          0 ||
      avfilter_graph_create_filter(&node, avfilter_get_by_name(filter), "node", args.c_str(), nullptr, graph) < 0 ||
      avfilter_graph_create_filter(sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph) < 0 ||
      avfilter_link(*source, 0, node, 0) < 0 || avfilter_link(node, 0, *sink, 0) < 0 ||
      avfilter_graph_config(graph, nullptr) < 0) {
    avfilter_graph_free(&graph);
    return nullptr;
  }
  return graph;
}
