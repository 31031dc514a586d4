// The model one problem object holds, its CBC run and the results of that run.
#ifndef CPX_CBC_PROBLEM_H
#define CPX_CBC_PROBLEM_H

#include <string>
#include <vector>

#include "cpx/environment.h"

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
    // Column bounds with a binary column held to [0, 1].
    double colLower(int j) const;
    double colUpper(int j) const;
};

struct SolveResult {
    int status = 0;
    int substatus = 0;
    int iterations = 0;
    bool hasSolution = false;  // x, objective and activities are valid
    double objective = 0;
    std::vector<double> x;
    std::vector<double> activity;  // a*x of each row
};

class CbcProblem {
public:
    explicit CbcProblem(const char* name) { data_.name = name ? name : ""; }

    // Each returns 0 or an error code of the layer.
    int copyLp(int numcols, int numrows, int objsense, const double* objective,
               const double* rhs, const char* sense, const int* matbeg, const int* matcnt,
               const int* matind, const double* matval, const double* lb, const double* ub,
               const double* rngval);
    int copyCtype(const char* xctype);
    int copyMipStart(int cnt, const int* indices, const double* values);
    int writeMps(const char* filename) const;
    int optimize(const Environment& env);

    const ModelData& data() const { return data_; }
    const SolveResult& result() const { return result_; }
    // Slack of row i as the library defines it: rhs - a*x, or a*x - rhs for R rows.
    double slack(int i) const;

private:
    void solveWithCbc(const Environment& env);

    ModelData data_;
    SolveResult result_;
};

}  // namespace cpx

#endif
