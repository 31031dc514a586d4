// One problem object: the model copied in, and its solve, checked before it is reported.
#ifndef CPX_CBC_PROBLEM_H
#define CPX_CBC_PROBLEM_H

#include <string>
#include <vector>

#include "cpx/environment.h"
#include "cpx/model_data.h"

namespace cpx {

class CbcProblem {
  public:
    explicit CbcProblem(const char* name) { data_.name = name ? name : ""; }
    ~CbcProblem();
    CbcProblem(const CbcProblem&) = delete;
    CbcProblem& operator=(const CbcProblem&) = delete;

    // Each returns 0 or an error code of the layer.
    int copyLp(int numcols, int numrows, int objsense, const double* objective, const double* rhs,
               const char* sense, const int* matbeg, const int* matcnt, const int* matind,
               const double* matval, const double* lb, const double* ub, const double* rngval);
    int copyCtype(const char* xctype);
    int copyMipStart(int cnt, const int* indices, const double* values);
    int writeMps(const char* filename) const;
    int optimize(const Environment& env);

    const ModelData& data() const { return data_; }
    // Why the last copyLp refused data that is well formed but out of the solver's reach;
    // empty otherwise.
    const std::string& refusal() const { return refusal_; }
    const SolveResult& result() const { return result_; }
    // Slack of row i as the library defines it: rhs - a*x, or a*x - rhs for R rows.
    double slack(int i) const;

  private:
    bool objectiveWithinReach(const double* objective, int n);

    ModelData data_;
    std::string refusal_;
    SolveResult result_;
};

}  // namespace cpx

#endif
