// A plain, instrumented rendering of talvisk's matching procedure, for the benchmarks only:
// it follows the same steps in the same order on the same edge order, so its mate table is
// the one the optimised matching must return, and its counters say where the work goes.
#ifndef BENCH_MATCHING_PROCEDURE_COUNTS_H
#define BENCH_MATCHING_PROCEDURE_COUNTS_H

#include <cstdint>
#include <utility>
#include <vector>

namespace talvisk_bench {

struct WorkCounts {
    int64_t searches = 0;                // roots searched from
    int64_t failed_searches = 0;         // searches that ended with the queue used up
    int64_t edges_scanned = 0;           // incidence entries walked by the searches
    int64_t vertices_labelled = 0;       // vertices made outer (queued), roots excluded
    int64_t label_by_edge = 0;           // LabelByEdge calls
    int64_t label_by_edge_fruitful = 0;  // of those, with differing first non-outer vertices
    int64_t find_edge_steps = 0;         // entries walked by FindEdgeLabel
    int64_t flag_steps = 0;              // steps of the join walk
    int64_t queue_pass_steps = 0;        // entries visited by LabelByEdge's final pass
    int64_t reset_slots = 0;             // search_label slots reset after searches
    int64_t rematch_calls = 0;
    int64_t greedy_steps = 0;  // entries walked by the greedy pass
};

// Edges as InsertEdge received them from the reader (0-based lower endpoint first).
struct InsertedEdges {
    int32_t n = 0;
    std::vector<std::pair<int32_t, int32_t>> edges;
};

// The mate table (n + 1 slots, 1-based) of the procedure; counts are kept in *counts while
// it runs, so a caller that interrupts it still sees the work done so far.
std::vector<int32_t> RunProcedure(const InsertedEdges& input, WorkCounts* counts);

}  // namespace talvisk_bench

#endif
