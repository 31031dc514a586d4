// Graph files that every reader of the type-U format must treat alike: accepted ones with the
// edges they hold, refused ones with their message.
#ifndef TESTS_TOOLKIT_GRAPH_FILE_CASES_H
#define TESTS_TOOLKIT_GRAPH_FILE_CASES_H

#include <cstdint>
#include <tuple>
#include <vector>

namespace graph_file_cases {

// Each edge once, as (lower, higher, weight), sorted.
using Edges = std::vector<std::tuple<int32_t, int32_t, int32_t>>;

struct Lenient {
    const char* text;
    int32_t n;
    Edges edges;
};

struct Malformed {
    const char* text;
    const char* message;  // %s: the file's name
};

inline const std::vector<Lenient>& LenientFiles() {
    static const std::vector<Lenient> cases = {
        {"0 0 U\n", 0, {}},
        {"0 0 U", 0, {}},  // no final newline
        {"2 1u anything here\n1 0 0 0 L\n2 4 L\n0 0 0 0\n", 2, {{1, 2, 4}}},
        {"2 1\n\n  u\n1 0 0 0\n\n2 4\n0 0 0 0",
         2,
         {{1, 2, 4}}},                          // letter and records after blank lines
        {"2 7 U\n-3 0 0 0\n0 0 0 0\n", 2, {}},  // k of 0 or less: no records
        {"2 1 U\n1 0 0 0\n2 +4\n1 0 0 0\n1 9\n", 2, {{1, 2, 4}}},  // weight from the lower end
        {"3 0 U\n4 0 0 0\n1 1\n0 2\n-2 3\n3 8\n0 0 0 0\n0 0 0 0\n",
         3,
         {{1, 3, 8}}},  // self, 0, negative dropped
        {"2 2 U\n2 0 0 0\n2 1\n2 2\n0 0 0 0\n",
         2,
         {{1, 2, 1}, {1, 2, 2}}},                   // listed twice: parallel
        {"2 1 U\n0 0 0 0\n1 0 0 0\n1 5\n", 2, {}},  // only under the higher end: lost
    };
    return cases;
}

inline const std::vector<Malformed>& MalformedFiles() {
    static const std::vector<Malformed> cases = {
        {"", "ReadGraph: file %s, line 1: the file ends early\n"},
        {"3 2\n", "ReadGraph: file %s, line 1: the file ends early\n"},
        {"3 2 E\n", "ReadGraph: file %s does not contain an undirected graph\n"},
        {"3 2 M\n", "ReadGraph: file %s does not contain an undirected graph\n"},
        {"3 2 1\n", "ReadGraph: file %s does not contain an undirected graph\n"},
        // The letter is the first thing after the numbers: another kind of toolkit file, or a
        // header without its second number, is no undirected graph.
        {"3 E\n1 2\n3 4\n5 6\n", "ReadGraph: file %s does not contain an undirected graph\n"},
        {"3 M\n1 2\n3\n", "ReadGraph: file %s does not contain an undirected graph\n"},
        {"3 e\n", "ReadGraph: file %s does not contain an undirected graph\n"},
        {"3 U\n0 0 0 0\n", "ReadGraph: file %s does not contain an undirected graph\n"},
        {"3\n\n-x U\n", "ReadGraph: file %s does not contain an undirected graph\n"},
        {"3", "ReadGraph: file %s, line 1: the file ends early\n"},
        {"3 99999999999 U\n", "ReadGraph: file %s, line 1: a number is out of the 32-bit range\n"},
        {"x 2 U\n", "ReadGraph: file %s, line 1: a field is not a number\n"},
        {"-1 0 U\n", "ReadGraph: file %s, line 1: negative vertex count -1\n"},
        {"\n\n-5 0 U\n", "ReadGraph: file %s, line 3: negative vertex count -5\n"},
        {"2 1 U\n1 0 0 0\n3 1\n0 0 0 0\n",
         "ReadGraph: file %s, line 3: neighbour 3 of vertex 1 is above the vertex count 2\n"},
        {"2 1 U\n1 0 0 0\n2 1\n1 0 0 0\n7 1\n",
         "ReadGraph: file %s, line 5: neighbour 7 of vertex 2 is above the vertex count 2\n"},
        {"2 1 U\n1 0 0 0\nx 1\n", "ReadGraph: file %s, line 3: a field is not a number\n"},
        {"2 1 U\n1 0 0 -\n", "ReadGraph: file %s, line 2: a field is not a number\n"},
        {"2 1 U\n1 0 0 0\n2 1\n", "ReadGraph: file %s, line 3: the file ends early\n"},
        {"2 1 U\n1 0 0 0\n2 1\n1 0", "ReadGraph: file %s, line 4: the file ends early\n"},
        {"2 1 U\n1 0 0 0\n2\n\n", "ReadGraph: file %s, line 4: the file ends early\n"},
        {"1 0 U\n0 2147483648 0 0\n",
         "ReadGraph: file %s, line 2: a number is out of the 32-bit range\n"},
        {"1 0 U\n0 0 -99999999999999999999 0\n",
         "ReadGraph: file %s, line 2: a number is out of the 32-bit range\n"},
        {"500000 0 U\n1 0 0 0\n2 1\n",  // a table taken, released again
         "ReadGraph: file %s, line 3: the file ends early\n"},
        {"1000000 0 U\n1 0 0 0\n2 1\n",  // a large table is not even taken
         "ReadGraph: file %s, line 1: the file is too short for 1000000 vertices\n"},
    };
    return cases;
}

}  // namespace graph_file_cases

#endif
