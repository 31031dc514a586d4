// The C-style operations: each checks its handles and forwards to the environment or the
// problem object.
#include "cpx/cpx_api.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "cpx/cbc_problem.h"
#include "cpx/environment.h"
#include "cpx/error_text.h"
#include "cpx/fault_injection.h"
#include "cpx/solver_params.h"

// The last parameter operation's refusal, so that the error text can name the parameter.
struct ParamRefusal {
    // The code is compared with the errcode passed to CPXgeterrorstring, so the three fields below
    // have meaning only while it is nonzero.
    int code = 0;  // 0: the last operation succeeded
    int number = 0;
    cpx::ParamType type = cpx::ParamType::Int;
    // The refused value, for the range errors. It stays 0 when the parameter number itself was
    // refused, as no value was judged then.
    double value = 0;
};

// What a CPXENVptr points to. It owns its problems through plain pointers, and there is no
// destructor to free them, so an environment must go through destroyEnv once problems can be
// attached to it. The refusal sits here, not in a global, so that one environment's error does not
// colour another's text.
struct cpxenv {
    cpx::Environment env;
    std::vector<cpxlp*> problems;
    ParamRefusal refusal;
};

// What a CPXLPptr points to. It holds no link back to its environment; the tie is its place in
// that environment's problems list, which liveLp searches.
struct cpxlp {
    explicit cpxlp(const char* name) : problem(name) {}
    cpx::CbcProblem problem;
};

namespace {

// Every handle the layer has given out and not yet taken back, so that a stale or foreign
// handle is refused instead of followed. Calls come one at a time, as the host makes them,
// so it needs no lock.
struct Registry {
    // Keyed by const pointers so that either handle type can be looked up without a cast.
    std::set<const cpxenv*> envs;
#ifdef CPX_FAULT_INJECTION
    size_t problems = 0;  // for the tests' leak checks
#endif
};

// The static is built on the first call, so it exists even if an operation runs during another
// file's static initialisation.
Registry& registry() {
    static Registry r;
    return r;
}

// Membership is tested on the address alone, and the handle is not followed until it is found.
// Null is never inserted, so it is refused like an unknown handle. The cast is sound because
// CPXopenCPLEX creates the objects non-const.
cpxenv* liveEnv(CPXCENVptr env) {
    return registry().envs.count(env) ? const_cast<cpxenv*>(env) : nullptr;
}

// A problem counts as live only within the environment that created it: a valid problem passed
// with another open environment gives null. The search is linear in the number of that
// environment's open problems.
cpxlp* liveLp(const cpxenv* env, CPXCLPptr lp) {
    if (!env || !lp) return nullptr;
    auto it = std::find(env->problems.begin(), env->problems.end(), lp);
    return it == env->problems.end() ? nullptr : *it;
}

// The caller must pass an environment found in the registry, since it is followed here. Its entry
// is removed before the memory is freed, so the registry never lists a dead environment.
void destroyEnv(cpxenv* env) {
    Registry& r = registry();
    r.envs.erase(env);
#ifdef CPX_FAULT_INJECTION
    // Must come before the delete of env, which takes the list and its size with it.
    r.problems -= env->problems.size();
#endif
    for (cpxlp* lp : env->problems) delete lp;
    delete env;
}

// Shared checks of the operations on a problem: 0 and the live objects, or an error code.
int resolve(const char* operation, CPXCENVptr env, CPXCLPptr lp, cpxenv** e, cpxlp** p) {
    int code = 0;
    // An injected fault is answered before the handles are looked at, so *e and *p keep the null
    // the callers gave them.
    if (cpx::faultFires(operation, &code)) return code;
    *e = liveEnv(env);
    // The environment has to be settled first, as liveLp reads its list. With both handles bad the
    // caller therefore sees CPXERR_NO_ENVIRONMENT.
    if (!*e) return CPXERR_NO_ENVIRONMENT;
    *p = liveLp(*e, lp);
    if (!*p) return CPXERR_NO_PROBLEM;
    return 0;
}

// The parameter of that number and type, or null with the refusal noted.
const cpx::ParamInfo* param(cpxenv* e, int number, cpx::ParamType type) {
    // A known number asked for with the wrong type is treated like an unknown one: CPX_PARAM_EPGAP
    // through CPXsetintparam gives CPXERR_BAD_PARAM_NUM if the table has it as Double.
    const cpx::ParamInfo* info = cpx::findParam(number);
    if (info && info->type == type) {
        // Getters come through here too, so a successful read also clears the refusal left by an
        // earlier set. Ask for the error text before the next parameter call.
        e->refusal = ParamRefusal();
        return info;
    }
    e->refusal = {CPXERR_BAD_PARAM_NUM, number, type, 0};
    return nullptr;
}

// A value in the range is taken as the table says it runs; any other is refused.
int setParam(cpxenv* e, int number, cpx::ParamType type, double value) {
    const cpx::ParamInfo* info = param(e, number, type);
    if (!info) return CPXERR_BAD_PARAM_NUM;
    int code = 0;
    // Tested first because both comparisons below are false for NaN, which would otherwise pass as
    // in range.
    if (std::isnan(value))
        code = CPXERR_BAD_ARGUMENT;
    else if (value < info->minValue)
        code = CPXERR_PARAM_TOO_SMALL;
    else if (value > info->maxValue)
        code = CPXERR_PARAM_TOO_BIG;
    if (code) {
        // param has just cleared the refusal, so it is written again here. The stored parameter
        // keeps its former value.
        e->refusal = {code, number, type, value};
        return code;
    }
    // The value kept is the one valueInForce returns, so a later get may read back something other
    // than what was set.
    e->env.params.set(info, cpx::valueInForce(info, value));
    return 0;
}

}  // namespace

extern "C" {

CPXENVptr CPXopenCPLEX(int* status_p) {
    int code = 0;
    cpxenv* env = nullptr;
    if (!cpx::faultFires("CPXopenCPLEX", &code)) {
        env = new (std::nothrow) cpxenv;
        if (env) {
            try {
                // Growing the set can throw, and an exception must not cross the C interface. An
                // environment that could not be registered would be refused by every later call,
                // so it is deleted and reported as out of memory.
                registry().envs.insert(env);
            } catch (const std::bad_alloc&) {
                delete env;
                env = nullptr;
                code = CPXERR_NO_MEMORY;
            }
        } else {
            code = CPXERR_NO_MEMORY;
        }
    }
    // The status pointer is optional; without it a null return is the caller's only sign of
    // failure.
    if (status_p) *status_p = code;
    return env;
}

int CPXcloseCPLEX(CPXENVptr* env_p) {
    int code = 0;
    if (cpx::faultFires("CPXcloseCPLEX", &code)) return code;
    if (!env_p) return CPXERR_NULL_POINTER;
    cpxenv* env = liveEnv(*env_p);
    if (!env) return CPXERR_NO_ENVIRONMENT;
    // Frees the problems too, so any CPXLPptr from this environment is dead afterwards. Only the
    // caller's own variable is nulled below; other copies of the handle are caught by the
    // registry.
    destroyEnv(env);  // problems still open go with their environment
    *env_p = nullptr;
    return 0;
}

const char* CPXgeterrorstring(CPXCENVptr env, int errcode, char* buffer_str) {
    int code = 0;
    if (cpx::faultFires("CPXgeterrorstring", &code) || !buffer_str) return nullptr;
    const char* text = cpx::errorText(errcode);
    // Declared outside the try block because text may point into it until snprintf has run.
    std::string detail;
    // A null or stale environment is no error here: the text is then just the general one for the
    // code.
    const cpxenv* e = env ? liveEnv(env) : nullptr;
    if (e && e->refusal.code == errcode) {
        try {
            const ParamRefusal& r = e->refusal;
            // If building the detailed text runs out of memory, text still holds the general one
            // from errorText, and that is used.
            detail = cpx::paramRefusalText(r.code, r.number, r.type, r.value);
            text = detail.c_str();
        } catch (const std::bad_alloc&) {
        }
    }
    // snprintf cuts a long text at CPXMESSAGEBUFSIZE, terminator included, so the buffer must be
    // that large. The code is padded to four places: 1013 gives "CPLEX Error  1013: ".
    std::snprintf(buffer_str, CPXMESSAGEBUFSIZE, "CPLEX Error  %4d: %s\n", errcode,
                  text ? text : "Unknown error code.");
    return text ? buffer_str : nullptr;
}

int CPXsetintparam(CPXENVptr env, int whichparam, int newvalue) {
    int code = 0;
    if (cpx::faultFires("CPXsetintparam", &code)) return code;
    cpxenv* e = liveEnv(env);
    if (!e) return CPXERR_NO_ENVIRONMENT;
    // The int widens to double without loss, so both setters can share one range check.
    return setParam(e, whichparam, cpx::ParamType::Int, newvalue);
}

int CPXgetintparam(CPXCENVptr env, int whichparam, int* value_p) {
    int code = 0;
    if (cpx::faultFires("CPXgetintparam", &code)) return code;
    cpxenv* e = liveEnv(env);
    if (!e) return CPXERR_NO_ENVIRONMENT;
    // Checked before param, so a null pointer leaves the noted refusal as it was.
    if (!value_p) return CPXERR_NULL_POINTER;
    const cpx::ParamInfo* info = param(e, whichparam, cpx::ParamType::Int);
    if (!info) return CPXERR_BAD_PARAM_NUM;
    *value_p = static_cast<int>(e->env.params.get(info));
    return 0;
}

int CPXsetdblparam(CPXENVptr env, int whichparam, double newvalue) {
    int code = 0;
    if (cpx::faultFires("CPXsetdblparam", &code)) return code;
    cpxenv* e = liveEnv(env);
    if (!e) return CPXERR_NO_ENVIRONMENT;
    return setParam(e, whichparam, cpx::ParamType::Double, newvalue);
}

int CPXgetdblparam(CPXCENVptr env, int whichparam, double* value_p) {
    int code = 0;
    if (cpx::faultFires("CPXgetdblparam", &code)) return code;
    cpxenv* e = liveEnv(env);
    if (!e) return CPXERR_NO_ENVIRONMENT;
    if (!value_p) return CPXERR_NULL_POINTER;
    const cpx::ParamInfo* info = param(e, whichparam, cpx::ParamType::Double);
    if (!info) return CPXERR_BAD_PARAM_NUM;
    *value_p = e->env.params.get(info);
    return 0;
}

CPXLPptr CPXcreateprob(CPXCENVptr env, int* status_p, const char* probname_str) {
    int code = 0;
    cpxlp* lp = nullptr;
    if (!cpx::faultFires("CPXcreateprob", &code)) {
        cpxenv* e = liveEnv(env);
        if (!e) {
            code = CPXERR_NO_ENVIRONMENT;
        } else {
            try {
                // If the constructor throws, lp is still null and the delete in the handler does
                // nothing; if push_back throws, that delete frees the new problem. Either way
                // nothing is left half attached.
                lp = new cpxlp(probname_str);
                e->problems.push_back(lp);
#ifdef CPX_FAULT_INJECTION
                ++registry().problems;
#endif
            } catch (const std::bad_alloc&) {
                delete lp;
                lp = nullptr;
                code = CPXERR_NO_MEMORY;
            }
        }
    }
    if (status_p) *status_p = code;
    return lp;
}

int CPXcopylp(CPXCENVptr env, CPXLPptr lp, int numcols, int numrows, int objsense,
              const double* objective, const double* rhs, const char* sense, const int* matbeg,
              const int* matcnt, const int* matind, const double* matval, const double* lb,
              const double* ub, const double* rngval) {
    cpxenv* e = nullptr;
    cpxlp* p = nullptr;
    if (int code = resolve("CPXcopylp", env, lp, &e, &p)) return code;
    const int code = p->problem.copyLp(numcols, numrows, objsense, objective, rhs, sense, matbeg,
                                       matcnt, matind, matval, lb, ub, rngval);
    // The return code alone cannot say which entry was wrong, so a refusal with text is also
    // passed to say along with the environment. Without text only the code is returned.
    if (code && !p->problem.refusal().empty()) cpx::say(e->env, p->problem.refusal());
    return code;
}

int CPXcopyctype(CPXCENVptr env, CPXLPptr lp, const char* xctype) {
    cpxenv* e = nullptr;
    cpxlp* p = nullptr;
    if (int code = resolve("CPXcopyctype", env, lp, &e, &p)) return code;
    return p->problem.copyCtype(xctype);
}

int CPXcopymipstart(CPXCENVptr env, CPXLPptr lp, int cnt, const int* indices,
                    const double* values) {
    cpxenv* e = nullptr;
    cpxlp* p = nullptr;
    if (int code = resolve("CPXcopymipstart", env, lp, &e, &p)) return code;
    return p->problem.copyMipStart(cnt, indices, values);
}

int CPXwriteprob(CPXCENVptr env, CPXCLPptr lp, const char* filename_str, const char* filetype_str) {
    cpxenv* e = nullptr;
    cpxlp* p = nullptr;
    if (int code = resolve("CPXwriteprob", env, lp, &e, &p)) return code;
    if (!filename_str) return CPXERR_NULL_POINTER;
    if (!filetype_str) {
        // Without a type the file name's extension decides.
        size_t len = std::strlen(filename_str);
        // The length test keeps the pointer from landing before the start of a short name. Case is
        // ignored, so "model.MPS" passes and "model.lp" does not. A given file type overrides the
        // extension: "model.lp" with type "mps" is written as MPS.
        if (len < 4 || strcasecmp(filename_str + len - 4, ".mps") != 0) return CPXERR_BAD_FILETYPE;
    } else if (strcasecmp(filetype_str, "MPS") != 0) {
        return CPXERR_BAD_FILETYPE;
    }
    return p->problem.writeMps(filename_str);
}

int CPXmipopt(CPXCENVptr env, CPXLPptr lp) {
    cpxenv* e = nullptr;
    cpxlp* p = nullptr;
    if (int code = resolve("CPXmipopt", env, lp, &e, &p)) return code;
    // Parameters, log and progress functions and the terminate flag all belong to the environment,
    // so they apply to whichever of its problems is optimized.
    return p->problem.optimize(e->env);
}

int CPXgetstat(CPXCENVptr env, CPXCLPptr lp) {
    cpxenv* e = nullptr;
    cpxlp* p = nullptr;
    // The return value is a status, so a bad handle gives 0 rather than an error number that could
    // be taken for one. An injected fault's code is passed through.
    if (int code = resolve("CPXgetstat", env, lp, &e, &p))
        return code == CPXERR_NO_ENVIRONMENT || code == CPXERR_NO_PROBLEM ? 0 : code;
    return p->problem.result().status;
}

int CPXgetsubstat(CPXCENVptr env, CPXCLPptr lp) {
    cpxenv* e = nullptr;
    cpxlp* p = nullptr;
    if (int code = resolve("CPXgetsubstat", env, lp, &e, &p))
        return code == CPXERR_NO_ENVIRONMENT || code == CPXERR_NO_PROBLEM ? 0 : code;
    return p->problem.result().substatus;
}

int CPXgetmipobjval(CPXCENVptr env, CPXCLPptr lp, double* objval_p) {
    cpxenv* e = nullptr;
    cpxlp* p = nullptr;
    if (int code = resolve("CPXgetmipobjval", env, lp, &e, &p)) return code;
    if (!objval_p) return CPXERR_NULL_POINTER;
    // On this or any other error *objval_p is left untouched.
    if (!p->problem.result().hasSolution) return CPXERR_NO_SOLN;
    *objval_p = p->problem.result().objective;
    return 0;
}

int CPXgetmipx(CPXCENVptr env, CPXCLPptr lp, double* x, int begin, int end) {
    cpxenv* e = nullptr;
    cpxlp* p = nullptr;
    if (int code = resolve("CPXgetmipx", env, lp, &e, &p)) return code;
    if (!x) return CPXERR_NULL_POINTER;
    const cpx::SolveResult& r = p->problem.result();
    if (!r.hasSolution) return CPXERR_NO_SOLN;
    // Both ends are inclusive, so an empty range cannot be asked for, and with no columns every
    // range is refused.
    if (begin < 0 || end >= p->problem.data().ncols || begin > end) return CPXERR_INDEX_RANGE;
    // The + 1 turns the inclusive end into the iterator's exclusive one. With begin 2 and end 4,
    // three values go to x[0] to x[2], so x needs end - begin + 1 places.
    std::copy(r.x.begin() + begin, r.x.begin() + end + 1, x);
    return 0;
}

int CPXgetmipslack(CPXCENVptr env, CPXCLPptr lp, double* slack, int begin, int end) {
    cpxenv* e = nullptr;
    cpxlp* p = nullptr;
    if (int code = resolve("CPXgetmipslack", env, lp, &e, &p)) return code;
    if (!slack) return CPXERR_NULL_POINTER;
    if (!p->problem.result().hasSolution) return CPXERR_NO_SOLN;
    if (begin < 0 || end >= p->problem.data().nrows || begin > end) return CPXERR_INDEX_RANGE;
    // Slacks are asked for row by row from the problem, and written from slack[0] whatever begin
    // is.
    for (int i = begin; i <= end; ++i) slack[i - begin] = p->problem.slack(i);
    return 0;
}

int CPXgetmipitcnt(CPXCENVptr env, CPXCLPptr lp) {
    cpxenv* e = nullptr;
    cpxlp* p = nullptr;
    if (int code = resolve("CPXgetmipitcnt", env, lp, &e, &p))
        return code == CPXERR_NO_ENVIRONMENT || code == CPXERR_NO_PROBLEM ? 0 : code;
    return p->problem.result().iterations;
}

int CPXfreeprob(CPXCENVptr env, CPXLPptr* lp_p) {
    int code = 0;
    if (cpx::faultFires("CPXfreeprob", &code)) return code;
    cpxenv* e = liveEnv(env);
    if (!e) return CPXERR_NO_ENVIRONMENT;
    if (!lp_p) return CPXERR_NULL_POINTER;
    cpxlp* p = liveLp(e, *lp_p);
    if (!p) return CPXERR_NO_PROBLEM;
    // liveLp has just found p in this list, so the find cannot miss. The entry must go as well as
    // the object, or closing the environment would delete the problem a second time.
    e->problems.erase(std::find(e->problems.begin(), e->problems.end(), p));
    delete p;
#ifdef CPX_FAULT_INJECTION
    --registry().problems;
#endif
    *lp_p = nullptr;
    return 0;
}

int CPXsetlogfunction(CPXENVptr env, void* handle, void (*fn)(void* handle, const char* line)) {
    int code = 0;
    if (cpx::faultFires("CPXsetlogfunction", &code)) return code;
    cpxenv* e = liveEnv(env);
    if (!e) return CPXERR_NO_ENVIRONMENT;
    // Function and handle are stored as a pair and only the pointers are kept, so what handle
    // points to must outlive its use as the log target.
    e->env.logFunction = fn;
    e->env.logHandle = handle;
    return 0;
}

int CPXsetterminate(CPXENVptr env, volatile int* terminate_p) {
    int code = 0;
    if (cpx::faultFires("CPXsetterminate", &code)) return code;
    cpxenv* e = liveEnv(env);
    if (!e) return CPXERR_NO_ENVIRONMENT;
    // Only the address is kept. The caller's int must stay alive until another pointer, or null,
    // replaces it.
    e->env.terminate = terminate_p;
    return 0;
}

int CPXsetterminatekeeps(CPXENVptr env, int on) {
    cpxenv* e = liveEnv(env);
    if (!e) return CPXERR_NO_ENVIRONMENT;
    e->env.stopKeepsIncumbent = on != 0;
    return 0;
}

int CPXsetprogressfunction(CPXENVptr env, void* handle,
                           void (*fn)(void* handle, double nodes, double incumbent, double bound,
                                      double seconds)) {
    cpxenv* e = liveEnv(env);
    if (!e) return CPXERR_NO_ENVIRONMENT;
    e->env.progressFunction = fn;
    e->env.progressHandle = handle;
    return 0;
}

int CPXgetbestobjval(CPXCENVptr env, CPXCLPptr lp, double* objval_p) {
    cpxenv* e = nullptr;
    cpxlp* p = nullptr;
    if (int code = resolve("CPXgetbestobjval", env, lp, &e, &p)) return code;
    if (!objval_p) return CPXERR_NULL_POINTER;
    const cpx::SolveResult& r = p->problem.result();
    // The search's own bound comes first. Without one, a proven optimum is its own bound:
    // objective 42 with CPXMIP_OPTIMAL gives 42, while the same point under CPXMIP_TIME_LIM_FEAS
    // proves nothing about the bound and gives CPXERR_NO_SOLN.
    if (r.hasBound) {
        *objval_p = r.bound;
    } else if (r.hasSolution && (r.status == CPXMIP_OPTIMAL || r.status == CPXMIP_OPTIMAL_TOL)) {
        *objval_p = r.objective;  // an LP, or a search closed without a bound of its own
    } else {
        return CPXERR_NO_SOLN;
    }
    return 0;
}

int CPXgetnodecnt(CPXCENVptr env, CPXCLPptr lp) {
    cpxenv* e = nullptr;
    cpxlp* p = nullptr;
    // Unlike CPXgetstat, every failure becomes 0 here, an injected one included, so 0 does not
    // tell an error from a search without nodes.
    if (resolve("CPXgetnodecnt", env, lp, &e, &p)) return 0;
    // The count is wider than the int returned, so it is capped: 3000000000 nodes are reported as
    // 2147483647.
    return static_cast<int>(std::min<long long>(p->problem.result().nodes, 2147483647LL));
}

int CPXgetsolnpoolnumsolns(CPXCENVptr env, CPXCLPptr lp) {
    cpxenv* e = nullptr;
    cpxlp* p = nullptr;
    if (resolve("CPXgetsolnpoolnumsolns", env, lp, &e, &p)) return 0;
    const cpx::SolveResult& r = p->problem.result();
    // A solution may be held while the solver's count is 0; at least 1 is then reported, so that
    // the count agrees with CPXgetmipx having a point to give.
    return r.hasSolution ? std::max(r.solutions, 1) : 0;
}

}  // extern "C"

#ifdef CPX_FAULT_INJECTION
int CPXopenenvcount(void) { return static_cast<int>(registry().envs.size()); }

// This counter is kept apart from the lists, so code that adds or removes problems must adjust it,
// as CPXcreateprob, CPXfreeprob and destroyEnv do.
int CPXopenprobcount(void) { return static_cast<int>(registry().problems); }

int cpxCloseAllEnvironments() {
    std::vector<cpxenv*> envs;
    // The handles are copied out first because destroyEnv erases from the set, which would
    // invalidate the iterator of a loop running over it.
    for (const cpxenv* e : registry().envs) envs.push_back(const_cast<cpxenv*>(e));
    for (cpxenv* e : envs) destroyEnv(e);
    return static_cast<int>(envs.size());
}
#endif
