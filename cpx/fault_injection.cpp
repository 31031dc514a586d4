#include "cpx/fault_injection.h"

#ifdef CPX_FAULT_INJECTION

#include <string>
#include <vector>

namespace cpx {

namespace {

struct Fault {
    std::string operation;
    int code;
    int skip;
};

// Armed and fired on the thread that calls the layer, one call at a time.
std::vector<Fault>& faultTable() {
    static std::vector<Fault> faults;
    return faults;
}

}  // namespace

bool faultFires(const char* operation, int* code) {
    std::vector<Fault>& faults = faultTable();
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (it->operation != operation) continue;
        if (it->skip > 0) {
            --it->skip;
            return false;
        }
        *code = it->code;
        faults.erase(it);
        return true;
    }
    return false;
}

}  // namespace cpx

void cpxInjectFault(const char* operation, int code, int skip) {
    cpx::faultTable().push_back({operation, code, skip});
}

void cpxClearFaults() { cpx::faultTable().clear(); }

#endif
