// Prints the parameter table as the documentation shows it, or checks that the help text and
// the README show it so:
//   param_docs help | readme          the block to paste
//   param_docs check HELP.m README.md  exit 1, with the block expected, when a file lacks it
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "cpx/solver_params.h"

namespace {

// Short and plain: 1e-4, 1e-9, 0.5, 1e75, 2147483647.
std::string number(double v) {
    char buf[32];
    const double size = v < 0 ? -v : v;
    // %g would print 1e-4 as 0.0001, so small nonzero values are forced into exponent form; zero
    // stays with %g and prints as 0.
    std::snprintf(buf, sizeof buf, size > 0 && size < 1e-3 ? "%.10e" : "%.10g", v);
    std::string s = buf;
    const size_t e = s.find('e');
    if (e == std::string::npos) return s;
    std::string mantissa = s.substr(0, e);
    // Turns 1.0000000000e-04 into mantissa 1. Without a point, as in 1e+75, trailing zeros would
    // be significant and must stay.
    if (mantissa.find('.') != std::string::npos) {
        mantissa.erase(mantissa.find_last_not_of('0') + 1);
        if (mantissa.back() == '.') mantissa.pop_back();
    }
    std::string exponent = s.substr(e + 1);
    const bool negative = exponent[0] == '-';
    // printf always writes a sign in the exponent, so one character can go unconditionally; then
    // +75 becomes 75 and -04 becomes 4, with the minus put back below.
    exponent.erase(0, 1);
    exponent.erase(0, exponent.find_first_not_of('0'));
    return mantissa + "e" + (negative ? "-" : "") + exponent;
}

const char* typeName(const cpx::ParamInfo& p) {
    return p.type == cpx::ParamType::Int ? "int" : "double";
}

std::string range(const cpx::ParamInfo& p) {
    return number(p.minValue) + " to " + number(p.maxValue);
}

std::string escaped(const char* text, const char* special, char escape) {
    std::string out;
    for (const char* c = text; *c; ++c) {
        // The loop ends before the terminator reaches strchr, which would otherwise report it as
        // found.
        if (std::strchr(special, *c)) out += escape;
        out += *c;
    }
    return out;
}

// One logical line as comment lines of at most 79 columns.
std::string wrapped(const std::string& line, const std::string& prefix) {
    std::string out, current;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        // The 1 is the joining space. With the three-column prefix "## " and 70 columns gathered,
        // a word of 5 still fits at 79 and one of 6 starts a new line. A word too long for any
        // line is left whole on its own.
        if (!current.empty() && prefix.size() + current.size() + 1 + word.size() > 79) {
            out += prefix + current + "\n";
            current.clear();
        }
        current += (current.empty() ? "" : " ") + word;
    }
    // The last line is still pending when the words run out.
    return out + prefix + current + "\n";
}

std::string helpBlock() {
    std::string out =
        "## @multitable @columnfractions 0.08 0.09 0.24 0.14 0.45\n"
        "## @headitem number @tab type @tab range @tab default @tab meaning\n";
    for (size_t i = 0; i < cpx::paramCount(); ++i) {
        const cpx::ParamInfo& p = cpx::paramAt(i);
        // The help text is escaped before wrapping, so the doubled @ signs count towards the width
        // and the @tab separators stay commands.
        out += wrapped("@item " + std::to_string(p.number) + " @tab " + typeName(p) + " @tab " +
                           range(p) + " @tab " + number(p.defaultValue) + " @tab " +
                           escaped(p.help, "@{}", '@'),
                       "## ");
    }
    return out + "## @end multitable\n";
}

std::string readmeBlock() {
    std::string out = "| number | type | range | default | meaning |\n|---|---|---|---|---|\n";
    for (size_t i = 0; i < cpx::paramCount(); ++i) {
        const cpx::ParamInfo& p = cpx::paramAt(i);
        // Each row stays on one line however long, because a Markdown table row can't be continued
        // on the next.
        out += "| " + std::to_string(p.number) + " | " + typeName(p) + " | " + range(p) + " | " +
               number(p.defaultValue) + " | " + escaped(p.help, "|*_`", '\\') + " |\n";
    }
    return out;
}

bool shows(const char* path, const std::string& block) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", path);
        return false;
    }
    // The block spans many lines, so the whole file is read and searched as one string. The match
    // is exact: a changed space or line break in the file counts as a missing table.
    std::ostringstream text;
    text << in.rdbuf();
    if (text.str().find(block) != std::string::npos) return true;
    std::fprintf(stderr, "%s does not show the parameter table as it is; it should hold:\n%s\n",
                 path, block.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "help" && argc == 2) {
        std::fputs(helpBlock().c_str(), stdout);
        return 0;
    }
    if (mode == "readme" && argc == 2) {
        std::fputs(readmeBlock().c_str(), stdout);
        return 0;
    }
    if (mode == "check" && argc == 4) {
        // Both files are checked before the results are combined, so a stale help text doesn't
        // hide the message about the README.
        const bool help = shows(argv[2], helpBlock());
        const bool readme = shows(argv[3], readmeBlock());
        return help && readme ? 0 : 1;
    }
    // Reached for an unknown mode or a wrong number of arguments; exit code 2 keeps misuse apart
    // from a failed check, which gives 1.
    std::fprintf(stderr, "usage: param_docs help | readme | check HELP.m README.md\n");
    return 2;
}
