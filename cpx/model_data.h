// The model one problem object holds, and the results of solving it.
#ifndef CPX_MODEL_DATA_H
#define CPX_MODEL_DATA_H

#include <algorithm>
#include <string>
#include <vector>

namespace cpx {

// Column-wise copy of the linear data with infinite bounds as +-infinity, the row senses as
// the callable library defines them, and the row ranges they imply.
struct ModelData {
    std::string name;
    int ncols = 0;
    int nrows = 0;
    int objsense = 1;  // 1 minimise, -1 maximise
    std::vector<double> cost, lb, ub;
    std::vector<char> sense;  // E, L, G, R
    std::vector<double> rhs, rngval;
    std::vector<double> rowLower, rowUpper;
    std::vector<int> colStart;  // ncols + 1 entries into rowIndex and value
    std::vector<int> rowIndex;
    std::vector<double> value;
    std::vector<char> ctype;  // C, B, I; empty until column types are copied
    std::vector<int> startIndex;
    std::vector<double> startValue;

    bool isInteger(int j) const { return !ctype.empty() && ctype[j] != 'C'; }
    // Column bounds with a binary column held to [0, 1]; inline, as checks run them for every
    // column of a large model.
    double colLower(int j) const {
        return !ctype.empty() && ctype[j] == 'B' ? std::max(lb[j], 0.0) : lb[j];
    }
    double colUpper(int j) const {
        return !ctype.empty() && ctype[j] == 'B' ? std::min(ub[j], 1.0) : ub[j];
    }
};

struct SolveResult {
    int status = 0;
    int substatus = 0;
    int iterations = 0;
    bool hasSolution = false;  // x, objective and activities are valid
    double objective = 0;
    double bound = 0;  // the search's final bound on the objective, when it gave one
    std::vector<double> x;
    std::vector<double> activity;  // a*x of each row
    // What the search reports beyond the point: nodes explored, integer solutions found, and
    // whether `bound` holds its final bound (also when it found no point).
    long long nodes = 0;
    int solutions = 0;
    bool hasBound = false;
};

}  // namespace cpx

#endif
