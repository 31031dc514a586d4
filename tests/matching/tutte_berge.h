// A certificate of maximum cardinality, found apart from the code under test.
//
// Tutte-Berge: for every vertex set A, a matching has at most (n + |A| - odd(G - A)) / 2 pairs,
// where odd(G - A) counts the components of odd size left when A is removed. A valid matching
// that meets this bound for some A is maximum, whatever produced A. The barrier here is the
// Gallai-Edmonds one: the vertices that an alternating forest grown from every unmatched
// vertex at once labels odd.
#ifndef TESTS_MATCHING_TUTTE_BERGE_H
#define TESTS_MATCHING_TUTTE_BERGE_H

#include <cstdint>
#include <string>
#include <vector>

#include "tests/matching/graph_builders.h"

namespace testgraphs {

// Why mate (n + 1 slots, 0 for unmatched) is not a matching of the graph, or "" when it is.
std::string MatchingFault(int32_t n, const EdgeList& edges, const int32_t* mate);

// The odd vertices of the alternating forest (flags over 0..n). False when the forest meets an
// augmenting path: then the matching is not maximum and there is no barrier.
bool FindBarrier(int32_t n, const EdgeList& edges, const int32_t* mate, std::vector<char>* barrier);

// "" when mate is a matching whose size meets the Tutte-Berge bound of barrier, else why not.
std::string CheckTutteBerge(int32_t n, const EdgeList& edges, const int32_t* mate,
                            const std::vector<char>& barrier);

// All three: "" when mate is certified maximum.
std::string CertifyMaximum(int32_t n, const EdgeList& edges, const int32_t* mate);

}  // namespace testgraphs

#endif
