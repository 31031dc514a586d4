// Loads a model file into a layer session through CoinMpsIO, as a caller of the layer would
// hand it over.
#ifndef TESTS_CPX_MPS_SESSION_H
#define TESTS_CPX_MPS_SESSION_H

#include <CoinMpsIO.hpp>
#include <CoinPackedMatrix.hpp>
#include <string>
#include <vector>

#include "cpx/cpx_api.h"
#include "tests/cpx/dense_model.h"

namespace cpxtest {

// Returns the first nonzero code; -1 when the file cannot be read or holds ranged rows.
inline int loadMpsFile(const Session& s, const std::string& path) {
    CoinMpsIO io;
    io.messageHandler()->setLogLevel(0);
    if (io.readMps(path.c_str(), "") != 0) return -1;
    const int n = io.getNumCols(), m = io.getNumRows();
    const CoinPackedMatrix& a = *io.getMatrixByCol();
    std::vector<int> beg(a.getVectorStarts(), a.getVectorStarts() + n);
    std::vector<int> cnt(a.getVectorLengths(), a.getVectorLengths() + n);
    std::vector<double> lb(io.getColLower(), io.getColLower() + n);
    std::vector<double> ub(io.getColUpper(), io.getColUpper() + n);
    std::string sense(io.getRowSense(), io.getRowSense() + m), ctype;
    for (int j = 0; j < n; ++j) ctype += io.isInteger(j) ? 'I' : 'C';
    if (sense.find_first_not_of("ELG") != std::string::npos) return -1;
    int status = CPXcopylp(s.env, s.lp, n, m, CPX_MIN, io.getObjCoefficients(),
                           io.getRightHandSide(), sense.c_str(), beg.data(), cnt.data(),
                           a.getIndices(), a.getElements(), lb.data(), ub.data(), nullptr);
    return status ? status : CPXcopyctype(s.env, s.lp, ctype.c_str());
}

}  // namespace cpxtest

#endif
