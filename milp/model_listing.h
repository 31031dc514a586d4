// The model in algebraic form, as VERBOSE prints it before the solve: objective, one line per
// row, bounds and type of each column, then the start values when there are any. Every
// number is printed with "%.2f" and columns are numbered from 1.
//
// Start columns given without start values (X0I without X0) list their column numbers alone,
// one "x<j>" line each, under the usual "starting from:" heading.
#ifndef MILP_MODEL_LISTING_H
#define MILP_MODEL_LISTING_H

#include "milp/constraint_matrix.h"
#include "milp/milp_problem.h"
#include "milp/text_sink.h"

namespace korvane {

// Reads every member of problem but the four matrix ones (A is given as the host passed it)
// and writes the listing to out. A sparse A costs one pass over its entries.
void printModel(const MilpProblem& problem, const MatrixView& a, TextSink& out);

}  // namespace korvane

#endif
