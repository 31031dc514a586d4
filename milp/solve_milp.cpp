/*
 * Carries one problem through the solver library: open an environment, load the model, set the
 * parameters, optimise, then copy the results out. The steps sit in a block that runs once, and a
 * break from any of them lands on the shared cleanup below it. The result starts as a failure and
 * turns to 0 at just two points, so a step that breaks early reports failure by itself. The
 * helpers reach the environment through one file-level pointer, so two runs must not overlap.
 */
#include "milp/solve_milp.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "cpx/cpx_api.h"

namespace korvane {

namespace {

// The library environment of the run in progress; null between runs.
CPXENVptr solverEnv = nullptr;

// The handle is the sink's address as given to CPXsetlogfunction; the cast is valid only while
// that call passes a TextSink pointer.
void toConsole(void* handle, const char* line) { static_cast<TextSink*>(handle)->write(line); }

// Truncation toward zero, held to the 32-bit range; NaN becomes 0.
int toInt(double v) {
    if (std::isnan(v)) return 0;
    // The limits are tested before the cast because converting an out-of-range double to int is
    // undefined. So 2.9 gives 2, -2.9 gives -2 and 1e10 gives 2147483647.
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// The library's own words for a refusal: which parameter, and what it takes.
void printLibraryText(TextSink& console, int status) {
    char text[CPXMESSAGEBUFSIZE] = "";
    if (CPXgeterrorstring(solverEnv, status, text)) console.write(text);
}

// Writes the model file; the run goes on either way, but a failed write is a warning that
// names the file and the reason, so a missing or stale file is never taken for this model.
bool saveModel(TextSink& console, CPXLPptr lp, const char* name) {
    // Cleared first, so that a value left by an earlier call is not reported as the reason for
    // this failure.
    errno = 0;
    const int status = CPXwriteprob(solverEnv, lp, name, "MPS");
    if (status == 0) return true;
    std::string reason;
    if (errno != 0) {
        reason = std::strerror(errno);
    } else {
        char text[CPXMESSAGEBUFSIZE] = {};
        reason =
            CPXgeterrorstring(solverEnv, status, text) ? text : "error " + std::to_string(status);
        // Library messages can end in a newline, which would break up the one-line warning.
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
            reason.pop_back();
    }
    console.warn("korvane:modelFile", std::string(name) + " could not be written: " + reason);
    return false;
}

}  // namespace

// The problem is const, but its out_ members point to writable host data, so results can be stored
// through it.
int32_t solveMilp(const MilpProblem& problem, TextSink& console, const volatile int* stop) {
    CPXLPptr lp = nullptr;
    int status = 0;
    int32_t result = 1;
    char errmsg[CPXMESSAGEBUFSIZE] = "";
    solverEnv = nullptr;

    do {
        solverEnv = CPXopenCPLEX(&status);
        if (!solverEnv) {
            console.printf("Could not open CPLEX environment.\n");
            CPXgeterrorstring(solverEnv, status, errmsg);
            console.write(errmsg);
            break;
        }
        // Set before the screen indicator is turned on, so that what the library prints goes to
        // the console sink.
        CPXsetlogfunction(solverEnv, &console, toConsole);
        // The layer only reads the flag.
        CPXsetterminate(solverEnv, const_cast<volatile int*>(stop));

        if (problem.verbose) {
            status = CPXsetintparam(solverEnv, CPX_PARAM_SCRIND, 1);
            if (status) {
                console.printf("Failure to turn on screen indicator, error %d.\n", status);
                break;
            }
        }

        lp = CPXcreateprob(solverEnv, &status, "test problem");
        if (!lp) {
            console.printf("Failed to create LP.\n");
            break;
        }

        // The four matrix members must have been filled by the packing before this call.
        status = CPXcopylp(solverEnv, lp, problem.ncols, problem.nrows, problem.sense, problem.cost,
                           problem.rhs, problem.rowsense, problem.matbeg, problem.matcnt,
                           problem.matind, problem.matval, problem.lb, problem.ub, problem.rngval);
        if (status) {
            console.printf("Failed to copy problem data.\n");
            break;
        }

        // Done even when all columns are C: giving column types makes this a mixed integer
        // problem, the kind CPXmipopt and the CPXgetmip calls work on.
        status = CPXcopyctype(solverEnv, lp, problem.coltype);
        if (status) {
            console.printf("Failed to copy VARTYPE\n");
            break;
        }

        // Start columns without values (X0I without X0) make no start; the intake warned.
        if (problem.nstart != 0 && problem.startval) {
            status =
                CPXcopymipstart(solverEnv, lp, problem.nstart, problem.startind, problem.startval);
            if (status) {
                console.printf("Failed to set initial solution\n");
                break;
            }
        }

        // A break inside the loops below would leave only the loop, so the flag carries the
        // failure out to the enclosing block.
        bool failed = false;
        // Parameters are set in the order given, so a repeated number keeps its last value, and
        // they come after the screen indicator, which they can therefore override.
        for (int32_t i = 0; i < problem.nintpar && !failed; ++i) {
            int number = toInt(problem.intpar_id[i]);
            status = CPXsetintparam(solverEnv, number, toInt(problem.intpar_val[i]));
            if (status) {
                console.printf("Failed to set int parameter(s)\n");
                printLibraryText(console, status);
                failed = true;
            } else if (problem.verbose) {
                int value = 0;
                // Read back from the library, so the line shows the value in force and not the one
                // asked for.
                CPXgetintparam(solverEnv, number, &value);
                console.printf("\n CPLEX parameter %d is set to the value %d ", number, value);
            }
        }
        if (failed) break;

        for (int32_t i = 0; i < problem.ndoublepar && !failed; ++i) {
            int number = toInt(problem.dblpar_id[i]);
            // Only the number is truncated; the value goes through as it is.
            status = CPXsetdblparam(solverEnv, number, problem.dblpar_val[i]);
            if (status) {
                console.printf("Failed to set double parameter(s)\n");
                printLibraryText(console, status);
                failed = true;
            } else if (problem.verbose) {
                double value = 0;
                CPXgetdblparam(solverEnv, number, &value);
                console.printf("\n CPLEX parameter %d is set to the value %.e ", number, value);
            }
        }
        if (failed) break;

        // Comes after the parameters and before the solve. A failed write only warns, so the
        // result is not used.
        if (problem.save) saveModel(console, lp, "out_milp.mps");

        status = CPXmipopt(solverEnv, lp);
        if (status) {
            console.printf("Error code in MILP: %d \n", status);
            console.printf("Status of the solution: %d \n", CPXgetstat(solverEnv, lp));
            console.printf("Status of the last subproblem: %d \n", CPXgetsubstat(solverEnv, lp));
            // The message is held back when the write failed, as saveModel has then already
            // warned.
            if (saveModel(console, lp, "out.mps"))
                console.printf("Problem is saved in the file OUT.MPS\n");
            console.printf("Failed to optimize MILP.\n");
            break;
        }

        // Stored before the test below, so the caller gets the status even when there is no
        // solution to copy.
        problem.out_status[0] = CPXgetstat(solverEnv, lp);
        if (problem.verbose) console.printf("\nSolution status = %3.0f\n", problem.out_status[0]);

        // With any other status the call still succeeds: a status of 103, say, returns 0 with that
        // status set, while x, objval, iter and slack keep the zeros they were created with.
        if (problem.out_status[0] != 101.0 && problem.out_status[0] != 102.0) {
            result = 0;
            break;
        }

        status = CPXgetmipobjval(solverEnv, lp, problem.out_objval);
        if (status) {
            console.printf("No MILP objective value available.  Exiting...\n");
            break;
        }
        if (problem.verbose) console.printf("Solution value  = %f\n\n", problem.out_objval[0]);

        // Both ends of the range are inclusive, hence ncols - 1; the intake ensures at least one
        // column, and at least one row for the slacks below.
        status = CPXgetmipx(solverEnv, lp, problem.out_x, 0, problem.ncols - 1);
        if (status) {
            console.printf("Failed to get optimal integer x.\n");
            break;
        }

        status = CPXgetmipslack(solverEnv, lp, problem.out_slack, 0, problem.nrows - 1);
        if (status) {
            console.printf("Failed to get optimal slack values.\n");
            break;
        }

        if (problem.verbose) {
            // Rows and columns are numbered from 0 here, unlike in the model listing, which counts
            // from 1.
            for (int32_t i = 0; i < problem.nrows; ++i)
                console.printf("Row %d:  Slack = %10f\n", i, problem.out_slack[i]);
            for (int32_t j = 0; j < problem.ncols; ++j)
                console.printf("Column %d:  Value = %10f\n", j, problem.out_x[j]);
        }

        problem.out_iter[0] = CPXgetmipitcnt(solverEnv, lp);
        result = 0;
    } while (false);

    // The problem goes first because freeing it needs the open environment. A failure in this
    // cleanup is printed but leaves the result as it is.
    if (lp) {
        status = CPXfreeprob(solverEnv, &lp);
        if (status) console.printf("CPXfreeprob failed, error code %d.\n", status);
    }
    if (solverEnv) {
        status = CPXcloseCPLEX(&solverEnv);
        if (status) {
            console.printf("Could not close CPLEX environment.\n");
            CPXgeterrorstring(solverEnv, status, errmsg);
            console.write(errmsg);
        }
    }
    return result;
}

}  // namespace korvane
