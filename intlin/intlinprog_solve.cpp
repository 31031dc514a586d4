/*
 * Solves a checked mixed-integer problem through the CPX calls and turns the answer into a Result.
 * solve stacks both constraint matrices into one set of rows, applies the options, loads the model
 * and any start point, and runs the search, while showProgress prints through the caller's sink.
 * The point that comes back is rounded and tested against the model before it is reported, and
 * classify turns the solver's status into exit flag and message. Once the environment is open, a
 * failed step makes the later ones be skipped, so control still reaches the release at the end.
 */
#include "intlin/intlinprog_solve.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "cpx/cpx_api.h"
#include "cpx/model_data.h"
#include "cpx/solution_check.h"

namespace intlin {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The rows as the solver layer takes them: A's rows (at most b), then Aeq's (equal to beq).
struct Rows {
    // Entries are grouped by column: those of column j run from start[j] for count[j] places in
    // index and value. rhs and sense have one element per row.
    std::vector<int> start, count, index;
    std::vector<double> value, rhs;
    std::vector<char> sense;
};

Rows stackRows(const Problem& p) {
    Rows r;
    for (int j = 0; j < p.n; ++j) {
        r.start.push_back(static_cast<int>(r.index.size()));
        for (const SparseMatrix* m : {&p.A, &p.Aeq}) {
            // Aeq's rows are numbered after A's: when A has 2 rows, row 0 of Aeq becomes row 2
            // here.
            const int offset = m == &p.Aeq ? p.A.rows : 0;
            if (m->rows == 0) continue;
            for (int k = m->colStart[j]; k < m->colStart[j + 1]; ++k) {
                r.index.push_back(m->rowIndex[k] + offset);
                r.value.push_back(m->value[k]);
            }
        }
        // Taken after both matrices have added their entries, so it covers the whole stacked
        // column.
        r.count.push_back(static_cast<int>(r.index.size()) - r.start.back());
    }
    // Right-hand sides and senses follow the same order as the row offset, A first. 'L' is an
    // at-most row and 'E' an equality.
    r.rhs = p.b;
    r.rhs.insert(r.rhs.end(), p.beq.begin(), p.beq.end());
    r.sense.assign(p.A.rows, 'L');
    r.sense.insert(r.sense.end(), p.Aeq.rows, 'E');
    return r;
}

// The model as the user gave it, for the layer's own point check.
cpx::ModelData modelOf(const Problem& p, const Rows& rows) {
    cpx::ModelData d;
    d.ncols = p.n;
    d.nrows = static_cast<int>(rows.rhs.size());
    d.cost = p.f;
    d.lb = p.lb;
    d.ub = p.ub;
    d.colStart = rows.start;
    // ModelData closes the last column with a final start, where Rows has counts instead. The
    // columns lie without gaps, so the total number of entries is that end.
    d.colStart.push_back(static_cast<int>(rows.index.size()));
    d.rowIndex = rows.index;
    d.value = rows.value;
    d.ctype.assign(p.n, 'C');
    for (int j : p.intcon) d.ctype[j] = 'I';
    for (int i = 0; i < d.nrows; ++i) {
        // Each row becomes a range: an equality has both ends at its right-hand side, an at-most
        // row has no lower end.
        d.rowLower.push_back(rows.sense[i] == 'E' ? rows.rhs[i] : -kInf);
        d.rowUpper.push_back(rows.rhs[i]);
    }
    return d;
}

// What showProgress remembers between calls. The solver holds only its address, so it must outlive
// the search; solve keeps it as a local variable.
struct ProgressPrinter {
    korvane::TextSink* console;
    void (*flush)();
    const volatile int* stop;
    // Minus infinity makes the first report count as overdue, so it is shown at once.
    double lastShown = -kInf;
    bool headerShown = false;
};

void showProgress(void* handle, double nodes, double incumbent, double bound, double seconds) {
    auto* p = static_cast<ProgressPrinter*>(handle);
    // Nothing is printed once a stop is requested, and otherwise at most one line a second: of
    // reports at 5.0, 5.4 and 6.1 seconds, the first and last appear.
    if ((p->stop && *p->stop) || seconds - p->lastShown < 1.0) return;
    p->lastShown = seconds;
    if (!p->headerShown) {
        p->console->write("      nodes        incumbent       best bound        gap     time\n");
        p->headerShown = true;
    }
    char line[160];
    if (std::isfinite(incumbent)) {
        // The 1 in the divisor avoids division by zero, and a bound above the incumbent counts as
        // no gap. Incumbent 99 and bound 98 give 100 * 1 / 100 = 1 percent, the same formula solve
        // uses for relativeGap.
        const double gap = 100 * std::max(0.0, incumbent - bound) / (std::fabs(incumbent) + 1);
        std::snprintf(line, sizeof line, "%11.0f %16.8g %16.8g %9.3g%% %7.1fs\n", nodes, incumbent,
                      bound, gap, seconds);
    } else {
        std::snprintf(line, sizeof line, "%11.0f %16s %16.8g %10s %7.1fs\n", nodes, "none", bound,
                      "-", seconds);
    }
    p->console->write(line);
    if (p->flush) p->flush();
}

// The handle is solve's layerText, so what the layer logs can be added to an error message.
void collect(void* handle, const char* line) { *static_cast<std::string*>(handle) += line; }

// Converting a double beyond the int range is undefined, so large values and Inf become the
// largest int first.
int clampToInt(double v) { return v >= 2147483647.0 ? 2147483647 : static_cast<int>(v); }

// What stopped the search early, for the message: the limit that was set and reached.
const char* limitName(int status) {
    // Null tells classify that the status is not one of the limits, and it then reports the bare
    // number.
    switch (status) {
        case CPXMIP_TIME_LIM_FEAS:
        case CPXMIP_TIME_LIM_INFEAS:
            return "the time limit (MaxTime)";
        case CPXMIP_NODE_LIM_FEAS:
        case CPXMIP_NODE_LIM_INFEAS:
            return "the node limit (MaxNodes)";
        case CPXMIP_SOL_LIM:
            return "the feasible-point limit (MaxFeasiblePoints)";
        default:
            return nullptr;
    }
}

void classify(int status, Result& r) {
    // solve sets hasPoint before it calls this. Where a search ended early, that decides between
    // flag 2 and flag 0, not the feasible or infeasible half of the status name.
    const bool point = r.hasPoint;
    char text[256];
    switch (status) {
        case CPXMIP_OPTIMAL:
        case CPXMIP_OPTIMAL_TOL:
            r.exitflag = 1;
            r.message =
                "Optimal solution found: the objective is within the gap tolerances "
                "of the best bound.";
            return;
        case CPXMIP_INFEASIBLE:
            r.exitflag = -2;
            r.message = "No feasible point exists.";
            return;
        case CPXMIP_UNBOUNDED:
            r.exitflag = -3;
            r.message =
                "The problem is unbounded: feasible points exist with ever lower "
                "objective values.";
            return;
        case CPXMIP_INForUNBD:
            r.exitflag = -3;
            r.message =
                "The LP relaxation is unbounded and no feasible point was found: the "
                "problem is unbounded or infeasible.";
            return;
        case CPXMIP_ABORT_FEAS:
        case CPXMIP_ABORT_INFEAS:
            r.exitflag = point ? 2 : 0;
            // The gateway reads this to clear the host's pending interrupt, so that the outputs
            // are returned.
            r.interrupted = true;
            r.message = point ? "The search was interrupted; x is the best feasible point found."
                              : "The search was interrupted before any feasible point was found.";
            return;
        case CPXMIP_FAIL_FEAS:
            r.exitflag = point ? 2 : 0;
            r.message =
                "The solver stopped with a feasible point but could not prove it "
                "optimal.";
            return;
        case CPXMIP_FAIL_INFEAS:
            // A negative flag makes solve drop any point it still holds.
            r.exitflag = -9;
            r.message =
                "The solver lost feasibility: no point it gave passed the check against "
                "the model.";
            return;
        default:
            break;
    }
    if (const char* limit = limitName(status)) {
        std::snprintf(text, sizeof text,
                      point ? "The search stopped at %s; x is the best feasible point found, "
                              "not proven optimal."
                            : "The search stopped at %s before any feasible point was found.",
                      limit);
        r.exitflag = point ? 2 : 0;
        r.message = text;
        return;
    }
    std::snprintf(text, sizeof text, "The solver ended with status %d.", status);
    r.exitflag = point ? 2 : 0;
    r.message = text;
}

}  // namespace

void showOutcome(const Result& r, const Options& o, korvane::TextSink& console) {
    // Final and Iter both print the closing message; they differ only in the progress lines during
    // the search.
    if (o.display == Display::Off || r.message.empty()) return;
    console.write(r.message.c_str());
    console.write("\n");
}

double constraintViolation(const Problem& p, const std::vector<double>& x) {
    // Starting from 0 means a point that meets everything gives 0 and not a negative slack. With x
    // = 1.5 above ub = 1 and an equality row off by 0.25, the result is 0.5. Integrality is not
    // measured.
    double worst = 0;
    for (int j = 0; j < p.n; ++j) worst = std::max({worst, p.lb[j] - x[j], x[j] - p.ub[j]});
    for (const SparseMatrix* m : {&p.A, &p.Aeq}) {
        std::vector<double> ax(m->rows, 0.0);
        // The matrices are stored by column, so each row's activity builds up across this loop and
        // is complete only after the last column.
        for (int j = 0; m->rows > 0 && j < p.n; ++j)
            for (int k = m->colStart[j]; k < m->colStart[j + 1]; ++k)
                ax[m->rowIndex[k]] += m->value[k] * x[j];
        for (int i = 0; i < m->rows; ++i)
            worst = std::max(worst, m == &p.A ? ax[i] - p.b[i] : std::fabs(ax[i] - p.beq[i]));
    }
    return worst;
}

bool solve(const Problem& p, korvane::TextSink& console, const volatile int* stop, Result& r,
           std::string& error, void (*flush)()) {
    // Clears what the caller's Result held. An old message would keep classify from running below.
    r = Result();
    const Options& o = p.options;
    const Rows rows = stackRows(p);
    const int m = static_cast<int>(rows.rhs.size());
    std::string layerText;
    ProgressPrinter printer{&console, flush, stop};

    int status = 0;
    // If this fails nothing has been acquired yet, so the early return has nothing to release.
    CPXENVptr env = CPXopenCPLEX(&status);
    if (!env) {
        error = "The solver could not be started.";
        return false;
    }
    CPXLPptr lp = CPXcreateprob(env, &status, "intlinprog");
    bool ok = lp != nullptr;
    // Keeps the first fault: once ok is false, further calls leave the message alone. Text the
    // layer has logged is appended, without its trailing line breaks.
    auto fail = [&](const char* what) {
        if (!ok) return;
        ok = false;
        error = what;
        if (!layerText.empty()) error += " " + layerText;
        while (!error.empty() && error.back() == '\n') error.pop_back();
    };
    if (!ok) fail("The solver could not create the problem.");
    // Log lines go to layerText and not to the console, so the user sees them only as part of an
    // error.
    CPXsetlogfunction(env, &layerText, collect);
    // The solver gets the address of the flag itself, so a Ctrl-C during the search is visible to
    // it.
    CPXsetterminate(env, const_cast<volatile int*>(stop));
    CPXsetterminatekeeps(env, 1);
    if (o.display == Display::Iter) CPXsetprogressfunction(env, &printer, showProgress);

    // Does nothing after an earlier fault. The CPX setters return nonzero when they refuse a
    // value.
    auto setInt = [&](int number, double v) {
        if (ok && CPXsetintparam(env, number, clampToInt(v))) fail("A solver setting was refused.");
    };
    auto setDbl = [&](int number, double v) {
        if (ok && CPXsetdblparam(env, number, v)) fail("A solver setting was refused.");
    };
    // MaxTime may be Inf, which is passed on as the finite 1e75.
    setDbl(CPX_PARAM_TILIM, std::min(o.maxTime, 1e75));
    setInt(CPX_PARAM_NODELIM, o.maxNodes);
    if (std::isfinite(o.maxFeasiblePoints)) setInt(CPX_PARAM_INTSOLLIM, o.maxFeasiblePoints);
    setDbl(CPX_PARAM_EPGAP, o.relativeGapTolerance);
    // NaN marks a tolerance the user did not set; it is not passed, so the layer's default stays.
    if (!std::isnan(o.absoluteGapTolerance)) setDbl(CPX_PARAM_EPAGAP, o.absoluteGapTolerance);
    setDbl(CPX_PARAM_EPINT, o.integerTolerance);
    if (!std::isnan(o.constraintTolerance)) setDbl(CPX_PARAM_EPRHS, o.constraintTolerance);
    if (std::isfinite(o.objectiveCutOff)) setDbl(CPX_PARAM_CUTUP, o.objectiveCutOff);
    if (o.threads > 0) setInt(CPX_PARAM_THREADS, o.threads);

    std::vector<char> ctype(p.n, 'C');
    for (int j : p.intcon) ctype[j] = 'I';
    // The last argument would hold row ranges. No row has one, so it is null.
    if (ok && CPXcopylp(env, lp, p.n, m, CPX_MIN, p.f.data(), rows.rhs.data(), rows.sense.data(),
                        rows.start.data(), rows.count.data(), rows.index.data(), rows.value.data(),
                        p.lb.data(), p.ub.data(), nullptr))
        fail("The solver refused the problem.");
    if (ok && CPXcopyctype(env, lp, ctype.data())) fail("The solver refused intcon.");
    std::vector<int> startIndex;
    std::vector<double> startValue;
    // Builds a partial start from the entries that are given: x0 = [NaN 3 NaN 0] gives indices 1
    // and 3 with values 3 and 0.
    for (int j = 0; j < static_cast<int>(p.x0.size()); ++j) {
        if (std::isnan(p.x0[j])) continue;
        startIndex.push_back(j);
        startValue.push_back(p.x0[j]);
    }
    if (ok && !startIndex.empty() &&
        CPXcopymipstart(env, lp, static_cast<int>(startIndex.size()), startIndex.data(),
                        startValue.data()))
        fail("The solver refused x0.");

    // Only the search is timed, not the loading of the model. The steady clock is not disturbed
    // when the system time is changed.
    const auto started = std::chrono::steady_clock::now();
    if (ok && CPXmipopt(env, lp)) fail("The solver failed.");
    r.time = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    if (ok) {
        const int solveStatus = CPXgetstat(env, lp);
        r.x.assign(p.n, 0.0);
        // The last argument is the index of the last column, included, hence n - 1. A nonzero
        // return means there is no point.
        r.hasPoint = CPXgetmipx(env, lp, r.x.data(), 0, p.n - 1) == 0;
        double bound = kNaN;
        const bool boundKnown = CPXgetbestobjval(env, lp, &bound) == 0;
        r.numNodes = CPXgetnodecnt(env, lp);
        r.numFeasPoints = CPXgetsolnpoolnumsolns(env, lp);
        // The tolerances are read back because the user may have left them to the layer. These
        // starting values serve if the query fails.
        double feasibility = 1e-6, integrality = 1e-5;
        CPXgetdblparam(env, CPX_PARAM_EPRHS, &feasibility);
        CPXgetdblparam(env, CPX_PARAM_EPINT, &integrality);
        integrality = std::max(integrality, 1e-9);

        const cpx::ModelData model = modelOf(p, rows);
        if (r.hasPoint) {
            // Integer columns come back within the tolerance of an integer; rounded, they are
            // what the user asked for, as long as the point still meets the model.
            std::vector<double> rounded = r.x;
            // Only integer columns move, so rounding can break a row: with y = 1, x = 1e-6 and y -
            // 1000000x <= 0, rounding x to 0 breaks the row by 1. The unrounded point is then
            // kept.
            for (int j : p.intcon) rounded[j] = std::nearbyint(rounded[j]);
            if (cpx::pointFault(model, rounded, cpx::rowActivities(model, rounded), feasibility,
                                integrality)
                    .empty())
                r.x = rounded;
            // Tests the point that was chosen, rounded or not. If it fails, flag and message are
            // set here and classify is skipped.
            const std::string fault = cpx::pointFault(model, r.x, cpx::rowActivities(model, r.x),
                                                      feasibility, integrality);
            if (!fault.empty()) {
                r.hasPoint = false;
                r.x.clear();
                r.exitflag = -9;
                r.message =
                    "The solver's point failed the check against the model (" + fault + ").";
            }
        }
        if (r.message.empty()) classify(solveStatus, r);
        // An unbounded problem may come with a feasible point; with a negative flag that point is
        // not an answer and is dropped.
        if (!r.hasPoint || r.exitflag < 0) {
            r.hasPoint = false;
            r.x.clear();
        }
        r.fval = r.hasPoint ? cpx::objectiveValue(model, r.x) : 0;
        // Without a bound from the solver, a proven optimum is its own bound, and otherwise
        // nothing better than minus infinity is known.
        r.bestBound = boundKnown ? bound : r.exitflag == 1 ? r.fval : -kInf;
        if (r.exitflag == -2 || r.exitflag == -3) r.bestBound = kNaN;
        r.constrViolation = r.hasPoint ? constraintViolation(p, r.x) : kNaN;
        // The gaps are NaN without integer variables or after a negative flag, and infinite when
        // the search ended with no point.
        if (p.intcon.empty() || r.exitflag < 0) {
            r.relativeGap = r.absoluteGap = kNaN;
        } else if (!r.hasPoint) {
            r.relativeGap = r.absoluteGap = kInf;
        } else {
            // A bound slightly above fval would make the gap negative; the smaller of the two
            // makes it 0. fval 99 and bound 98 give an absolute gap of 1 and a relative gap of 1
            // percent.
            const double lower = std::min(r.bestBound, r.fval);
            r.absoluteGap = r.fval - lower;
            r.relativeGap = 100 * r.absoluteGap / (std::fabs(r.fval) + 1);
        }
    }
    // The problem belongs to the environment, so it is freed first. Both are released after a
    // failed step too.
    if (lp) CPXfreeprob(env, &lp);
    CPXcloseCPLEX(&env);
    return ok;
}

}  // namespace intlin
