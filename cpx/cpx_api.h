// CPX-style solver layer: the callable-library operations korvane uses, with their documented
// argument orders, status codes and parameter numbers, running COIN-OR CBC underneath.
//
// The layer never talks to the host. Its screen output goes to a log function the caller
// installs (CPXsetlogfunction); without one it goes to standard output. Calls come one at a
// time, as the host makes them: the layer takes no locks.
#ifndef CPX_CPX_API_H
#define CPX_CPX_API_H

extern "C" {

struct cpxenv;
struct cpxlp;
typedef struct cpxenv* CPXENVptr;
typedef const struct cpxenv* CPXCENVptr;
typedef struct cpxlp* CPXLPptr;
typedef const struct cpxlp* CPXCLPptr;

// Bounds at or beyond this magnitude are infinite.
#define CPX_INFBOUND 1.0E+20
#define CPXMESSAGEBUFSIZE 1024

#define CPX_MIN 1
#define CPX_MAX -1

// Parameter numbers.
#define CPX_PARAM_EPOPT 1014
#define CPX_PARAM_EPRHS 1016
#define CPX_PARAM_ITLIM 1020
#define CPX_PARAM_PREIND 1030
#define CPX_PARAM_SCRIND 1035
#define CPX_PARAM_TILIM 1039
#define CPX_PARAM_WORKMEM 1065
#define CPX_PARAM_THREADS 1067
#define CPX_PARAM_RANDOMSEED 1124
#define CPX_PARAM_CUTLO 2006
#define CPX_PARAM_CUTUP 2007
#define CPX_PARAM_EPAGAP 2008
#define CPX_PARAM_EPGAP 2009
#define CPX_PARAM_EPINT 2010
#define CPX_PARAM_MIPDISPLAY 2012
#define CPX_PARAM_INTSOLLIM 2015
#define CPX_PARAM_NODELIM 2017
#define CPX_PARAM_TRELIM 2027
#define CPX_PARAM_MIPEMPHASIS 2058

// Solution status of the last CPXmipopt.
#define CPXMIP_OPTIMAL 101
#define CPXMIP_OPTIMAL_TOL 102
#define CPXMIP_INFEASIBLE 103
#define CPXMIP_SOL_LIM 104
#define CPXMIP_NODE_LIM_FEAS 105
#define CPXMIP_NODE_LIM_INFEAS 106
#define CPXMIP_TIME_LIM_FEAS 107
#define CPXMIP_TIME_LIM_INFEAS 108
#define CPXMIP_FAIL_FEAS 109
#define CPXMIP_FAIL_INFEAS 110
#define CPXMIP_ABORT_FEAS 113
#define CPXMIP_ABORT_INFEAS 114
#define CPXMIP_UNBOUNDED 118
#define CPXMIP_INForUNBD 119

// Outcome of the last LP solved (CPXgetsubstat); 0 when none is known.
#define CPX_STAT_OPTIMAL 1
#define CPX_STAT_UNBOUNDED 2
#define CPX_STAT_INFEASIBLE 3
#define CPX_STAT_ABORT_IT_LIM 10
#define CPX_STAT_ABORT_TIME_LIM 11

// Error codes.
#define CPXERR_NO_MEMORY 1001
#define CPXERR_NO_ENVIRONMENT 1002
#define CPXERR_BAD_ARGUMENT 1003
#define CPXERR_NULL_POINTER 1004
#define CPXERR_NO_PROBLEM 1009
#define CPXERR_BAD_PARAM_NUM 1013
#define CPXERR_PARAM_TOO_SMALL 1014
#define CPXERR_PARAM_TOO_BIG 1015
#define CPXERR_INDEX_RANGE 1200
#define CPXERR_COL_INDEX_RANGE 1201
#define CPXERR_ROW_INDEX_RANGE 1203
#define CPXERR_BAD_SENSE 1215
#define CPXERR_NO_SOLN 1217
#define CPXERR_DUP_ENTRY 1222
#define CPXERR_NAN 1225
#define CPXERR_COUNT_RANGE 1227
#define CPXERR_FAIL_OPEN_WRITE 1422
#define CPXERR_BAD_FILETYPE 1424
#define CPXERR_BAD_CTYPE 3021
// Our extension: the solver process ended without a result (it crashed or aborted).
#define CPXERR_SOLVER_FAILED 3950

CPXENVptr CPXopenCPLEX(int* status_p);
int CPXcloseCPLEX(CPXENVptr* env_p);
// The text for errcode in buffer_str (at least CPXMESSAGEBUFSIZE bytes); null for an unknown
// code, which still gets a generic text in the buffer. When env's last parameter operation
// was refused with errcode, the text names the parameter and the values it takes.
const char* CPXgeterrorstring(CPXCENVptr env, int errcode, char* buffer_str);

int CPXsetintparam(CPXENVptr env, int whichparam, int newvalue);
int CPXgetintparam(CPXCENVptr env, int whichparam, int* value_p);
int CPXsetdblparam(CPXENVptr env, int whichparam, double newvalue);
int CPXgetdblparam(CPXCENVptr env, int whichparam, double* value_p);

CPXLPptr CPXcreateprob(CPXCENVptr env, int* status_p, const char* probname_str);
int CPXcopylp(CPXCENVptr env, CPXLPptr lp, int numcols, int numrows, int objsense,
              const double* objective, const double* rhs, const char* sense, const int* matbeg,
              const int* matcnt, const int* matind, const double* matval, const double* lb,
              const double* ub, const double* rngval);
int CPXcopyctype(CPXCENVptr env, CPXLPptr lp, const char* xctype);
int CPXcopymipstart(CPXCENVptr env, CPXLPptr lp, int cnt, const int* indices, const double* values);
int CPXwriteprob(CPXCENVptr env, CPXCLPptr lp, const char* filename_str, const char* filetype_str);
int CPXmipopt(CPXCENVptr env, CPXLPptr lp);
int CPXgetstat(CPXCENVptr env, CPXCLPptr lp);
int CPXgetsubstat(CPXCENVptr env, CPXCLPptr lp);
int CPXgetmipobjval(CPXCENVptr env, CPXCLPptr lp, double* objval_p);
int CPXgetmipx(CPXCENVptr env, CPXCLPptr lp, double* x, int begin, int end);
int CPXgetmipslack(CPXCENVptr env, CPXCLPptr lp, double* slack, int begin, int end);
int CPXgetmipitcnt(CPXCENVptr env, CPXCLPptr lp);
int CPXfreeprob(CPXCENVptr env, CPXLPptr* lp_p);

// While *terminate_p is nonzero, a running CPXmipopt stops within a fraction of a second and
// reports CPXMIP_ABORT_FEAS or CPXMIP_ABORT_INFEAS. Null removes the flag.
int CPXsetterminate(CPXENVptr env, volatile int* terminate_p);

// Our extension: with the screen indicator on, every line of solver output (ending in "\n")
// goes to fn(handle, line) on the thread that called CPXmipopt. A null fn restores standard
// output.
int CPXsetlogfunction(CPXENVptr env, void* handle, void (*fn)(void* handle, const char* line));

// Our extension: with on nonzero, a stop through the terminate flag ends the search and keeps
// its best point, which CPXgetmipx and CPXgetmipobjval then give (status CPXMIP_ABORT_FEAS);
// the solver is ended outright only when it does not answer within two seconds.
int CPXsetterminatekeeps(CPXENVptr env, int on);

// Our extension: while CPXmipopt runs, fn(handle, nodes, incumbent, bound, seconds) about
// twice a second on the thread that called it, in the model's own sense and units; the
// incumbent is +-infinity (the worse side) while there is none. Null fn: no reports.
int CPXsetprogressfunction(CPXENVptr env, void* handle,
                           void (*fn)(void* handle, double nodes, double incumbent, double bound,
                                      double seconds));

// Our extensions in CPLEX's names, about the last CPXmipopt: the search's final bound on the
// objective (CPXERR_NO_SOLN when it gave none), the nodes it explored, and the integer
// solutions it found.
int CPXgetbestobjval(CPXCENVptr env, CPXCLPptr lp, double* objval_p);
int CPXgetnodecnt(CPXCENVptr env, CPXCLPptr lp);
int CPXgetsolnpoolnumsolns(CPXCENVptr env, CPXCLPptr lp);
}

#endif
