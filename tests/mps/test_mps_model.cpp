// The reader's translation of MPS files into korvane's arguments.
#include <dirent.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <OsiClpSolverInterface.hpp>
#include <cfloat>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mps/mps_model.h"
#include "tests/mps/mps_files.h"

using mps::MpsModel;
using mps::readMpsModel;
using mpstest::kInf;
using mpstest::korvaneRowBounds;
using mpstest::ScratchDir;

namespace {

// Answers true also when the folder cannot be opened, so true means that nothing was seen in it,
// not that it exists. The entries "." and "..", which readdir lists in an ordinary folder, do not
// count as content.
bool emptyFolder(const std::string& path) {
    DIR* d = opendir(path.c_str());
    if (!d) return true;
    bool empty = true;
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") empty = false;
    closedir(d);
    return empty;
}

// One row of each kind; the objective row carries an RHS (an objective constant of -10) and
// a second free row that MPS drops.
const char* const kRowsModel = R"(NAME          ROWKINDS
ROWS
 N  COST
 E  ENEG
 E  EPOS
 L  LPOS
 L  LNEG
 G  GPOS
 N  SPARE
 G  GNEG
 E  EPLAIN
 L  LPLAIN
 G  GPLAIN
 E  EZERO
COLUMNS
    X         COST         1.0   ENEG         1.0
    X         EPOS         1.0   LPOS         1.0
    X         LNEG         1.0   GPOS         1.0
    X         SPARE        9.0   GNEG         1.0
    X         EPLAIN       1.0   LPLAIN       1.0
    X         GPLAIN       1.0   EZERO        1.0
RHS
    RHS       COST        10.0   ENEG         4.0
    RHS       EPOS         4.0   LPOS         8.0
    RHS       LNEG         8.0   GPOS         2.0
    RHS       GNEG         2.0   EPLAIN       5.0
    RHS       LPLAIN      -1.0   GPLAIN      -1e30
    RHS       EZERO        6.0
RANGES
    RNG       ENEG        -3.0   EPOS         3.0
    RNG       LPOS         2.0   LNEG        -2.0
    RNG       GPOS         5.0   GNEG        -5.0
    RNG       EZERO        0.0
ENDATA
)";

// The cases are matched to the rows by position alone. COST becomes the objective and SPARE is
// dropped, so the remaining rows keep their ROWS order with indices 0 to 9: ENEG is 0, GPOS is 4,
// GNEG is 5 and EZERO is 9. A row added to kRowsModel needs its case at the same place in the
// table.
TEST(MpsRows, EachKindCoversTheIntervalMpsDefines) {
    ScratchDir dir;
    MpsModel m;
    std::string error;
    ASSERT_TRUE(readMpsModel(dir.write("rows.mps", kRowsModel), m, error)) << error;

    struct Case {
        const char* row;
        char letter;
        double lower, upper;
    };
    // Only for an E row does the sign of R choose the side: rhs 4 with R = -3 gives [1, 4], and
    // with R = 3 gives [4, 7]. L and G rows use |R|, so rhs 8 gives [6, 8] for both R = 2 and R =
    // -2. A range of 0 on an E row leaves a plain equality, hence the letter 'E' and not 'R'.
    const Case cases[] = {
        {"E, R < 0: [rhs + R, rhs]", 'R', 1, 4},
        {"E, R > 0: [rhs, rhs + R]", 'R', 4, 7},
        {"L, R > 0: [rhs - R, rhs]", 'R', 6, 8},
        {"L, R < 0: [rhs - |R|, rhs]", 'R', 6, 8},
        {"G, R > 0: [rhs, rhs + R]", 'R', 2, 7},
        {"G, R < 0: [rhs, rhs + |R|]", 'R', 2, 7},
        {"E plain", 'E', 5, 5},
        {"L plain", 'L', -kInf, -1},
        {"G with -1e30: no lower end", 'G', -kInf, kInf},
        {"E with R = 0", 'E', 6, 6},
    };
    // The counts are asserted and not merely expected, because the loop below indexes the model's
    // arrays up to 9.
    ASSERT_EQ(m.nrows, 10) << "the second free row is dropped";
    ASSERT_EQ(m.ctype.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(cases[i].row);
        EXPECT_EQ(m.ctype[i], cases[i].letter);
        // The check goes through the interval that korvaneRowBounds derives from the model, so
        // this test does not prescribe which end of a range row is stored in b.
        auto bounds = korvaneRowBounds(m, i);
        EXPECT_EQ(bounds.first, cases[i].lower);
        EXPECT_EQ(bounds.second, cases[i].upper);
        // A row without a range must still have an entry in rangevar, and it must be 0. For EZERO
        // this holds although the file names it in RANGES.
        if (cases[i].letter != 'R') {
            EXPECT_EQ(m.rangevar[i], 0.0);
        }
    }
    EXPECT_EQ(m.objectiveConstant, -10.0);
    EXPECT_EQ(m.name, "ROWKINDS");
    EXPECT_EQ(m.sense, 1);
}

// The cases follow the order of the columns in the file, and each entry in COLUMNS is the same, so
// every difference in type or bounds comes from the markers and the BOUNDS section. BVCOL, LICOL
// and UICOL stand after INTEND, which shows that their bound type alone makes them integer.
TEST(MpsColumns, BoundsAndTypesFollowMps) {
    const char* text = R"(NAME          COLKINDS
ROWS
 N  COST
 L  R1
COLUMNS
    NOBND     COST         1.0   R1           1.0
    MARKER    'MARKER'     'INTORG'
    INOBND    COST         1.0   R1           1.0
    IUP       COST         1.0   R1           1.0
    ILO       COST         1.0   R1           1.0
    MARKER    'MARKER'     'INTEND'
    BVCOL     COST         1.0   R1           1.0
    LICOL     COST         1.0   R1           1.0
    UICOL     COST         1.0   R1           1.0
    MICOL     COST         1.0   R1           1.0
    FRCOL     COST         1.0   R1           1.0
    UPNEG     COST         1.0   R1           1.0
    FXCOL     COST         1.0   R1           1.0
    UPINF     COST         1.0   R1           1.0
    PLCOL     COST         1.0   R1           1.0
    MIBOTH    COST         1.0   R1           1.0
RHS
    RHS       R1           4.0
BOUNDS
 UP BND       IUP          7.0
 LO BND       ILO          2.0
 BV BND       BVCOL
 LI BND       LICOL         -2
 UI BND       UICOL          5
 MI BND       MICOL
 FR BND       FRCOL
 UP BND       UPNEG       -1.0
 FX BND       FXCOL        3.5
 UP BND       UPINF       1e30
 LO BND       PLCOL        1.0
 PL BND       PLCOL
 MI BND       MIBOTH
 UP BND       MIBOTH       4.0
ENDATA
)";
    struct Case {
        const char* column;
        char type;
        double lb, ub;
    };
    // An integer column between the markers is binary only while it has no bound at all: INOBND
    // gets [0, 1], whereas LO 2 on ILO leaves the upper end infinite instead of 1. UPNEG shows the
    // other special case, where an upper bound of -1 against the default lower bound 0 would leave
    // an empty interval, so the lower end moves to -Inf.
    const Case cases[] = {
        {"no bounds: [0, Inf)", 'C', 0, kInf},
        {"integer marker, no bounds: binary", 'B', 0, 1},
        {"integer marker, UP 7", 'I', 0, 7},
        {"integer marker, LO 2 only", 'I', 2, kInf},
        {"BV", 'B', 0, 1},
        {"LI -2", 'I', -2, kInf},
        {"UI 5", 'I', 0, 5},
        {"MI", 'C', -kInf, kInf},
        {"FR", 'C', -kInf, kInf},
        {"UP below 0 with lower 0: lower becomes -Inf", 'C', -kInf, -1},
        {"FX 3.5", 'C', 3.5, 3.5},
        {"UP 1e30 is infinite", 'C', 0, kInf},
        {"LO 1 then PL", 'C', 1, kInf},
        {"MI then UP 4", 'C', -kInf, 4},
    };
    ScratchDir dir;
    MpsModel m;
    std::string error;
    ASSERT_TRUE(readMpsModel(dir.write("cols.mps", text), m, error)) << error;
    // The number of cases comes from the table itself, so a column added to the text without a
    // case, or a case without a column, stops the test here before the loop can index past either
    // one.
    const size_t n = sizeof cases / sizeof cases[0];
    ASSERT_EQ(m.ncols, static_cast<int64_t>(n));
    for (size_t j = 0; j < n; ++j) {
        SCOPED_TRACE(cases[j].column);
        EXPECT_EQ(m.vartype[j], cases[j].type);
        EXPECT_EQ(m.lb[j], cases[j].lb);
        EXPECT_EQ(m.ub[j], cases[j].ub);
    }
}

TEST(MpsMatrix, ColumnsAreCompressedWithRowsAscendingAndNoZeros) {
    // Entries listed against row order, one explicit zero, an empty column, no BOUNDS
    // section and no RHS entry for R3.
    const char* text = R"(NAME          MATRIX
ROWS
 N  OBJ
 L  R1
 G  R2
 E  R3
COLUMNS
    A         R3           3.0   R1           1.0
    A         OBJ         -2.0   R2           0.0
    B         OBJ          1.5
    C         R2          -4.0   R1           2.5
RHS
    RHS       R1           4.0   R2           1.0
ENDATA
)";
    ScratchDir dir;
    MpsModel m;
    std::string error;
    ASSERT_TRUE(readMpsModel(dir.write("matrix.mps", text), m, error)) << error;
    // C has no OBJ entry, so its cost is 0. The objective is kept apart from the constraint rows,
    // which is why R1, R2 and R3 are rows 0, 1 and 2 in the arrays below.
    EXPECT_EQ(m.c, (std::vector<double>{-2.0, 1.5, 0.0}));
    // Column j owns the entries from colStart[j] up to, but not including, colStart[j + 1]. A
    // keeps two entries, since its zero in R2 is dropped, B has none and C has two, which gives 0,
    // 2, 2, 4. The last element is the total number of entries.
    EXPECT_EQ(m.colStart, (std::vector<int64_t>{0, 2, 2, 4}));
    // A lists R3 before R1 and C lists R2 before R1, yet each column comes out in ascending row
    // order: 0, 2 for A, then 0, 1 for C. The values must move together with their rows, so C's
    // are 2.5, -4.0 and not the order of the file.
    EXPECT_EQ(m.rowIndex, (std::vector<int64_t>{0, 2, 0, 1}));
    EXPECT_EQ(m.value, (std::vector<double>{1.0, 3.0, 2.5, -4.0}));
    EXPECT_EQ(m.b, (std::vector<double>{4.0, 1.0, 0.0}));
    EXPECT_EQ(m.ctype, "LGE");
    EXPECT_EQ(m.lb, (std::vector<double>(3, 0.0)));
    EXPECT_EQ(m.ub, (std::vector<double>(3, kInf)));
    EXPECT_EQ(m.vartype, "CCC");
    EXPECT_EQ(m.objectiveConstant, 0.0);
}

// Puts the given text between the NAME line and ROWS of a model with one row and one column. The
// text is joined without a separator, so it must be empty or end in a newline, or ROWS would run
// into its last line.
std::string withSense(const std::string& section) {
    return "NAME          SENSE\n" + section +
           "ROWS\n N  COST\n L  R1\nCOLUMNS\n    X1        COST         1.0   R1           "
           "1.0\nRHS\n    RHS       R1           4.0\nENDATA\n";
}

TEST(MpsObjectiveSense, OnEitherLineFormAndRefusedWhenUnclear) {
    struct Case {
        const char* section;
        int sense;          // when read
        const char* fault;  // when refused: a fragment of the reason
    };
    // Saying the same sense twice is accepted, while two different ones are refused rather than
    // letting the first or the last win. In the case with OBJSENSE alone the next line is ROWS,
    // which must not be taken for the value. The sense 0 in the refused cases is a filler that is
    // not compared.
    const Case cases[] = {
        {"", 1, nullptr},
        {"OBJSENSE\n    MAX\n", -1, nullptr},
        {"OBJSENSE\n    MAXIMIZE\n", -1, nullptr},
        {"OBJSENSE\n    MIN\n", 1, nullptr},
        {"OBJSENSE MAX\n", -1, nullptr},
        {"OBJSENSE    MAXIMIZE\n", -1, nullptr},
        {"OBJSENSE\n    MAX\nOBJSENSE\n    MAX\n", -1, nullptr},
        {"OBJSENSE\n", 0, "OBJSENSE without MAX or MIN"},
        {"OBJSENSE\n    UP\n", 0, "OBJSENSE must be MAX or MIN"},
        {"OBJSENSE\n    MAX\nOBJSENSE\n    MIN\n", 0, "contradicts"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        MpsModel m;
        std::string error;
        // The reader must report through its error string and print nothing. Each capture has to
        // be ended by GetCapturedStdout before the next begins, so it is closed right after the
        // call, ahead of the checks and of the continue below.
        testing::internal::CaptureStdout();
        const bool ok = readMpsModel(dir.write("sense.mps", withSense(c.section)), m, error);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        if (c.fault) {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.fault), std::string::npos) << error;
            EXPECT_EQ(m.ncols, 0);
            continue;
        }
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(m.sense, c.sense);
        EXPECT_EQ(m.ncols, 1);
        EXPECT_EQ(m.nrows, 1);
        EXPECT_EQ(m.b, std::vector<double>{4.0});
    }
}

// Compares the fields one by one, with exact equality for the numbers as well, since the same
// decimal text has to give the same double. The name and the counts nrows and ncols are not
// compared directly, but a differing number of columns or rows shows in the lengths of c and
// ctype.
void expectSameModel(const MpsModel& a, const MpsModel& b) {
    EXPECT_EQ(a.sense, b.sense);
    EXPECT_EQ(a.c, b.c);
    EXPECT_EQ(a.colStart, b.colStart);
    EXPECT_EQ(a.rowIndex, b.rowIndex);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.b, b.b);
    EXPECT_EQ(a.ctype, b.ctype);
    EXPECT_EQ(a.lb, b.lb);
    EXPECT_EQ(a.ub, b.ub);
    EXPECT_EQ(a.rangevar, b.rangevar);
    EXPECT_EQ(a.vartype, b.vartype);
    EXPECT_EQ(a.objectiveConstant, b.objectiveConstant);
}

// The plain fixed-format file is the reference, and each other form of the same model is read and
// compared with it.
TEST(MpsFiles, GzipAndFreeFormatGiveTheSameModel) {
    ScratchDir dir;
    MpsModel plain, other;
    std::string error;
    ASSERT_TRUE(readMpsModel(dir.write("rows.mps", kRowsModel), plain, error)) << error;

    dir.writeGzip("zipped.mps.gz", kRowsModel);
    dir.writeGzip("hidden.mps", kRowsModel);  // gzip content under a plain name
    // Same rows in the same order and the same numbers as kRowsModel, with names longer than the
    // eight characters of a fixed-format field and up to five pairs on a line. The spare free row
    // must stay between g_positive and g_negative, and the order of the rest must not change
    // either, because the comparison goes by row position.
    const std::string free_text = R"(NAME ROWKINDS
ROWS
 N cost_row_with_a_long_name
 E e_negative_range
 E e_positive_range
 L l_positive
 L l_negative
 G g_positive
 N spare
 G g_negative
 E e_plain
 L l_plain
 G g_plain
 E e_zero
COLUMNS
 the_only_column cost_row_with_a_long_name 1 e_negative_range 1 e_positive_range 1
 the_only_column l_positive 1 l_negative 1 g_positive 1 spare 9 g_negative 1
 the_only_column e_plain 1 l_plain 1 g_plain 1 e_zero 1
RHS
 rhs cost_row_with_a_long_name 10 e_negative_range 4 e_positive_range 4 l_positive 8
 rhs l_negative 8 g_positive 2 g_negative 2 e_plain 5 l_plain -1 g_plain -1e30 e_zero 6
RANGES
 rng e_negative_range -3 e_positive_range 3 l_positive 2 l_negative -2
 rng g_positive 5 g_negative -5 e_zero 0
ENDATA
)";
    dir.write("free.mps", free_text);
    // No file called zipped.mps is written. Reading that name must find zipped.mps.gz beside it.
    const std::string names[] = {"zipped.mps.gz", "zipped.mps", "hidden.mps", "free.mps"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The same model object receives every file in turn, so a reading must replace what the
        // previous one left. If it appended to the vectors instead, the second comparison would
        // fail.
        ASSERT_TRUE(readMpsModel(dir.path() + "/" + name, other, error)) << error;
        expectSameModel(plain, other);
    }
}

// zlib's own reading stops at the end of the compressed data and drops what follows; a file
// with more after it is damaged or two files joined, and reading it as a model would hide that.
TEST(MpsFiles, GzipFilesAreReadWholeOrRefused) {
    // Returns the compressed bytes of a text as a string, so that the cases can cut, join and
    // damage them. The file passes through a scratch folder of its own, and it is opened in binary
    // mode because the bytes must come back unchanged.
    auto gzip = [](const std::string& text) {
        ScratchDir scratch;
        const std::string path = scratch.writeGzip("part.gz", text);
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
    const std::string model = kRowsModel;
    const std::string whole = gzip(model);
    // The split falls at half the length, without regard to line ends. The two members therefore
    // give the model back only if their contents are joined with nothing between them.
    const size_t half = model.size() / 2;
    struct Case {
        const char* what;
        std::string bytes;
        const char* fragment;  // of the reason; null: reads as the plain model
    };
    // Zero bytes after the data are accepted as padding, but any other byte after them is not, as
    // the case with eight zeros and an "x" shows. A gzip member ends in eight bytes of checksum
    // and length, so cutting off 12 bytes also removes the last four bytes before them. The
    // damaged case replaces bytes 40 and 41 and keeps the length, which tells damage apart from
    // truncation.
    const Case cases[] = {
        {"one member", whole, nullptr},
        {"two members, as gzip writes appended parts",
         gzip(model.substr(0, half)) + gzip(model.substr(half)), nullptr},
        {"zero padding after the data", whole + std::string(512, '\0'), nullptr},
        {"garbage after the data", whole + "garbage\n",
         "has data after its compressed part, which would be ignored"},
        {"garbage after zero padding", whole + std::string(8, '\0') + "x", "has data after"},
        {"a second member cut short", whole + whole.substr(0, whole.size() / 2), "cut short"},
        {"cut short", whole.substr(0, whole.size() - 12), "cut short"},
        {"a damaged byte", whole.substr(0, 40) + "\xff\xff" + whole.substr(42), "damaged"},
    };
    ScratchDir dir;
    MpsModel plain;
    std::string error;
    ASSERT_TRUE(readMpsModel(dir.write("plain.mps", model), plain, error)) << error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MpsModel read;
        const bool ok = readMpsModel(dir.write("model.mps.gz", c.bytes), read, error);
        if (!c.fragment) {
            ASSERT_TRUE(ok) << error;
            expectSameModel(plain, read);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
            // A reason has to be a single line, whatever the bytes in the file were.
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
}

// The copy CoinMpsIO reads never has a name in TMPDIR, so a host killed while it reads leaves
// nothing there; a TMPDIR that cannot hold it is a reason, not a crash.
TEST(MpsFiles, TheCopyThatIsReadLeavesNothingInTmpdir) {
    // The model lies in one folder and TMPDIR points at another, so that anything found in the
    // second can only have been put there after the test began. The model has 40000 columns to
    // make the reading last long enough to be watched.
    ScratchDir dir, tmp;
    std::string big = "NAME          BIG\nROWS\n N  COST\n L  R1\nCOLUMNS\n";
    for (int j = 0; j < 40000; ++j)
        big += "    X" + std::to_string(j) + "        COST         1.0   R1           1.0\n";
    big += "RHS\n    RHS       R1           4.0\nENDATA\n";
    const std::string path = dir.write("big.mps", big);

    const char* saved = std::getenv("TMPDIR");
    // The value is copied before setenv is called, since that call may invalidate the pointer that
    // getenv returned. The pointer itself is used later only to tell whether the variable was set
    // at all.
    const std::string old = saved ? saved : "";
    setenv("TMPDIR", tmp.path().c_str(), 1);
    // The reading runs in a child so that this process is free to look at the folder meanwhile.
    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        MpsModel m;
        std::string error;
        // The child reports through its exit status, 0 only if the reading worked and gave all the
        // columns. It leaves with _exit, which skips the exit handlers and the flushing of stdio
        // buffers inherited from the test process, so no test output appears twice.
        _exit(readMpsModel(path, m, error) && m.ncols == 40000 ? 0 : 1);
    }
    // Looked at all through the reading, and once the reader is killed in the middle of one.
    bool seen = false;
    // With WNOHANG, waitpid returns 0 as long as the child runs, so the loop below looks at the
    // folder over and over until the child has ended. The final call fills in the status that is
    // checked next.
    int status = 0;
    while (waitpid(reader, &status, WNOHANG) == 0) seen = seen || !emptyFolder(tmp.path());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(seen);
    // The second child reads the file again and again without end, so the signal arrives while it
    // is busy with a reading, however fast the machine is.
    const pid_t killed = fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        MpsModel m;
        std::string error;
        for (;;) readMpsModel(path, m, error);
    }
    usleep(300000);
    // SIGKILL cannot be caught, so no clean-up code of the child gets to run. The folder is looked
    // at only after waitpid has confirmed that the child is gone.
    kill(killed, SIGKILL);
    waitpid(killed, &status, 0);
    EXPECT_TRUE(emptyFolder(tmp.path()));

    // The folder named here does not exist. The reason must contain both its path and the system's
    // own text for the failure, so that the user can see which setting to correct.
    setenv("TMPDIR", (tmp.path() + "/absent").c_str(), 1);
    MpsModel m;
    std::string error;
    EXPECT_FALSE(readMpsModel(path, m, error));
    EXPECT_NE(error.find("cannot make the copy of the model that is read in '" + tmp.path() +
                         "/absent': No such file or directory"),
              std::string::npos)
        << error;
    // The environment belongs to the whole test process, so later tests would see the changed
    // value. A variable that was not set before is removed again, which is different from setting
    // it to an empty string.
    if (saved)
        setenv("TMPDIR", old.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(MpsFiles, NamesThatCoinMpsIoTakesForStandardInputAreFiles) {
    ScratchDir dir;
    dir.write("-", kRowsModel);
    dir.write("stdin", kRowsModel);
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    // The two names must reach the reader bare, without a folder in front, or they would no longer
    // be the special names. That is only possible from inside the scratch folder.
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    // Should the reader read standard input after all, it meets an empty one, not a hang.
    FILE* in = std::freopen("/dev/null", "r", stdin);
    ASSERT_NE(in, nullptr);
    for (const char* name : {"-", "stdin"}) {
        SCOPED_TRACE(name);
        MpsModel m;
        std::string error;
        // A failure here is only recorded, so the test goes on to the line that returns to the old
        // working directory. An assertion would leave the later tests in the scratch folder.
        EXPECT_TRUE(readMpsModel(name, m, error)) << error;
        EXPECT_EQ(m.nrows, 10);
    }
    ASSERT_EQ(::chdir(here), 0);
}

TEST(MpsFaults, EachEndsWithAReasonAnEmptyModelAndNoOutput) {
    const std::string header = "NAME          BAD\nROWS\n N  COST\n L  R1\nCOLUMNS\n";
    const std::string column = "    X1        COST         1.0   R1           1.0\n";
    const std::string rhs = "RHS\n    RHS       R1           4.0\n";
    struct Case {
        const char* what;
        // As empty text means that no file is written, the "empty file" case uses a single space.
        std::string text;      // file contents; empty: no file is written
        const char* name;      // file name, or a path relative to the scratch folder
        const char* fragment;  // of the reason
    };
    // The cases at a limit lie just past it or well beyond: 160 characters for a name where 159
    // are allowed, and over 900 for a line where 877 are. 1e400 and -2e308 both exceed the largest
    // double, about 1.8e308 in magnitude.
    const Case cases[] = {
        {"missing file", "", "absent.mps", "cannot open"},
        {"folder", "", ".", "is not a file"},
        {"empty name", "", nullptr, "file name is empty"},
        {"empty file", " ", "empty.mps", "has no ENDATA line"},
        {"not MPS", "garbage\nmore\n", "garbage.mps", "line 1: unknown section 'garbage'"},
        {"cut short", header + column + rhs, "short.mps", "has no ENDATA line"},
        {"unknown section", header + column + "FOO\n" + rhs + "ENDATA\n", "foo.mps",
         "line 7: unknown section 'FOO'"},
        {"row name given twice",
         "NAME          BAD\nROWS\n N  COST\n L  R1\n L  R1\nCOLUMNS\n" + column + rhs + "ENDATA\n",
         "tworows.mps", "row name 'R1' is given twice"},
        {"no ROWS section", "NAME          BAD\nCOLUMNS\n" + column + "ENDATA\n", "norows.mps",
         "line 2: no ROWS section before COLUMNS"},
        {"entry given twice",
         header + column + "    X1        R1           2.0\n" + rhs + "ENDATA\n", "twice.mps",
         "Duplicate"},
        {"bound on an unknown column",
         header + column + rhs + "BOUNDS\n UP BND       X9           1.0\nENDATA\n", "bound.mps",
         "1 error"},
        {"quadratic objective",
         header + column + rhs + "QUADOBJ\n    X1        X1           1.0\nENDATA\n", "quad.mps",
         "QUADOBJ"},
        {"SOS", header + column + rhs + "SOS\n S1 SOS       s1\n    s1        X1  1\nENDATA\n",
         "sos.mps", "SOS"},
        {"semi-continuous column",
         header + column + rhs + "BOUNDS\n SC BND       X1           5.0\nENDATA\n", "sc.mps",
         "semi-continuous"},
        {"free format without set names", header + column + "RHS\n R1 4\nENDATA\n", "noset.mps",
         "error"},
        {"unknown row type", "NAME X\nROWS\n N obj\n Q bad\nENDATA\n", "rowtype.mps",
         "line 4: row type 'Q' is not N, E, L or G"},
        {"unknown bound type", header + column + rhs + "BOUNDS\n XX BND       X1  1\nENDATA\n",
         "boundtype.mps",
         "line 10: bound type 'XX' is not UP, LO, FX, FR, MI, PL, BV, LI, UI or SC"},
        {"bound without a value", header + column + rhs + "BOUNDS\n UP BND       X1\nENDATA\n",
         "novalue.mps", "line 10: the UP bound has no value"},
        {"garbage in sections", "NAME\nROWS\n X Y Z\nCOLUMNS\n 1 2 3 4 5\nENDATA\n", "garbage.mps",
         "line 3: row type 'X'"},
        {"no objective row", "NAME X\nROWS\n L R1\nCOLUMNS\n X1 R1 1\nRHS\nENDATA\n", "noobj.mps",
         "has no objective (N) row"},
        {"no columns", "NAME X\nROWS\n N obj\nCOLUMNS\nRHS\nENDATA\n", "nocols.mps",
         "has no columns"},
        {"only integer markers",
         header + "    M  'MARKER'  'INTORG'\n    M  'MARKER'  'INTEND'\n" + rhs + "ENDATA\n",
         "markers.mps", "has no columns"},
        {"no COLUMNS section", "NAME X\nROWS\n N obj\n L R1\n" + rhs + "ENDATA\n", "nocolsec.mps",
         "line 5: no COLUMNS section before RHS"},
        {"sections out of order",
         header + column + rhs + "BOUNDS\n UP BND  X1  1\nRANGES\n RNG R1 1\nENDATA\n", "order.mps",
         "line 11: the RANGES section must come before BOUNDS"},
        {"section twice", header + column + "ROWS\n L R2\n" + rhs + "ENDATA\n", "rows2.mps",
         "line 7: a second ROWS section"},
        {"NAME twice", "NAME A\nNAME B\nROWS\n", "name2.mps", "line 2: a second NAME line"},
        {"section in lower case", header + column + "rhs\n    RHS  R1  4\nENDATA\n", "lower.mps",
         "line 7: unknown section 'rhs' (section names are in capitals)"},
        {"data line before ROWS", "NAME X\n X Y\nROWS\n", "early.mps",
         "line 2: a data line before the ROWS section"},
        {"data line before NAME", " X Y\nNAME X\n", "first.mps",
         "line 1: the file must begin with a NAME line"},
        {"tab before a data line",
         "NAME X\nROWS\n N obj\n\tL R1\nCOLUMNS\n" + column + rhs + "ENDATA\n", "tab.mps",
         "line 4: a data line must begin with a space, not a tab"},
        {"name too long for CoinMpsIO", "NAME " + std::string(160, 'P') + "\n" + "ROWS\n",
         "longname.mps", "line 1: a name or value longer than 159 characters"},
        {"a control character ends the line as CoinMpsIO reads it",
         header + "    X1        R1_LONG_NAME\x01 1.0\n" + rhs + "ENDATA\n", "control.mps",
         "Bad image at line 6 <     X1         R1_LONG_NAME >"},
        {"line too long for CoinMpsIO", header + "    X1" + std::string(900, ' ') + "COST 1\n",
         "longline.mps", "line 6: longer than 877 characters"},
        // Beyond double precision CoinMpsIO reads infinity, which no coefficient may be.
        {"coefficient beyond double precision",
         header + "    X1        COST         1.0   R1           1e400\n" + rhs + "ENDATA\n",
         "overflow.mps", "line 6: the value '1e400' is beyond the range of double precision"},
        {"right-hand side beyond double precision",
         header + column + "RHS\n    RHS       R1          -2e308\nENDATA\n", "rhsflow.mps",
         "line 8: the value '-2e308' is beyond the range of double precision"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path;
        // Three ways to a path: a null name leaves it empty, a name without text gives a path in
        // the scratch folder where nothing is written, and "." makes that path the folder itself.
        // Otherwise the text is written first.
        if (c.name) path = c.text.empty() ? dir.path() + "/" + c.name : dir.write(c.name, c.text);
        MpsModel m;
        // A value that no case could produce is set beforehand. The check for 0 below then proves
        // that a failed reading resets the model, not just that it leaves a fresh one alone.
        m.ncols = 99;
        std::string error;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(readMpsModel(path, m, error));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(m.ncols, 0);
        EXPECT_TRUE(m.c.empty() && m.colStart.empty() && m.ctype.empty());
    }
}

// Without NAME first CoinMpsIO reads another format and sizes its arrays from uninitialised
// counts; the file came back as an empty model.
TEST(MpsFaults, AFileThatDoesNotBeginWithNameIsRefused) {
    const std::string model =
        "ROWS\n N  COST\n L  R1\nCOLUMNS\n    X1  COST  1.0  R1  1.0\nRHS\n    RHS  R1  4.0\n"
        "ENDATA\n";
    ScratchDir dir;
    for (const char* first : {"ROWS", "COLUMNS", "RHS", "RANGES", "BOUNDS", "ENDATA"}) {
        SCOPED_TRACE(first);
        MpsModel m;
        std::string error;
        // The parentheses are needed: "\n" + model makes a std::string first, whereas first + "\n"
        // would add two pointers and not compile.
        EXPECT_FALSE(readMpsModel(dir.write("first.mps", first + ("\n" + model)), m, error));
        EXPECT_NE(
            error.find(std::string("line 1: the file must begin with a NAME line, not ") + first),
            std::string::npos)
            << error;
        EXPECT_EQ(m.ncols, 0);
    }
}

// CoinMpsIO crashes on this file (a MARKER line full of NUL bytes, found by fuzzing): the crash
// ends the reading child, and the caller gets a reason and an empty model.
TEST(MpsFaults, ACrashOfTheReaderEndsWithAReason) {
    std::ifstream in(FUZZ_CORPUS_DIR "/mps_file/coinmpsio_nul_marker_crash.mps", std::ios::binary);
    // Without this check a missing seed would be copied as an empty file, which is refused for
    // quite another reason, and the failure below would mislead.
    ASSERT_TRUE(in) << "fuzz seed missing";
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ScratchDir dir;
    MpsModel m;
    std::string error;
    EXPECT_FALSE(readMpsModel(dir.write("crash.mps", bytes), m, error));
    // The fragment stops before the signal number, so the test does not depend on which signal the
    // crash raises.
    EXPECT_NE(error.find("the MPS reader failed on it (it stopped on signal"), std::string::npos)
        << error;
    EXPECT_EQ(m.ncols, 0);
    EXPECT_TRUE(m.c.empty());
}

// Files refused on the paths where CoinMpsIO used to leak 12-76 kB a call: the heap in use
// stays where it was after the first round. (Under AddressSanitizer mallinfo2 reports nothing
// and LeakSanitizer checks the same at exit.)
TEST(MpsFaults, RefusedFilesLeaveNothingOnTheHeap) {
    const std::string header = "NAME X\nROWS\n N obj\n L r1\nCOLUMNS\n";
    // Each text is refused for a different reason, such as a bad row type, a value that is no
    // number, sections out of order, a missing ENDATA or a bound on an unknown column, so that the
    // readings leave by different paths.
    const std::string texts[] = {
        "NAME X\nROWS\n N obj\n Q bad\nENDATA\n",
        header + " x r1 notanumber\nENDATA\n",
        header + " x r1 1\nrhs\n r r1 1\nENDATA\n",
        header + " x r1 1\nRHS\nBOUNDS\n UP b x 1\nRANGES\n r r1 1\nENDATA\n",
        "NAME X\nROWS\n N obj\n L r1\nRHS\n r r1 1\nENDATA\n",
        header + " x r1 1\nRHS\n r r1 1\n",
        "ROWS\n X Y Z\nCOLUMNS\n 1 2 3 4 5\nENDATA\n",
        header + " x r1 1\nRHS\n r r1 1\nBOUNDS\n UP b x9 1\nENDATA\n",
    };
    ScratchDir dir;
    std::vector<std::string> files;
    // The files are named by the number already in the list, bad0.mps to bad7.mps, so none
    // overwrites another.
    for (const std::string& text : texts)
        files.push_back(dir.write("bad" + std::to_string(files.size()) + ".mps", text));
    auto round = [&] {
        for (const std::string& file : files) {
            MpsModel m;
            std::string error;
            EXPECT_FALSE(readMpsModel(file, m, error)) << file;
        }
    };
    // The first round is not measured. It lets allocations that are made once and then kept happen
    // before the heap is read.
    round();
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 200; ++i) round();
    const size_t after = mallinfo2().uordblks;
    // The allowance of 64 kB is spread over 200 rounds of 8 files, or 1600 readings, which is
    // about 41 bytes each. A leak of 12 kB in just one of the files would add about 2400 kB and be
    // far over it.
    EXPECT_LT(after, before + 64 * 1024) << "heap in use grew from " << before << " to " << after
                                         << " bytes over " << 200 * files.size() << " reads";
}

// What MPS allows and CoinMpsIO refuses or crashes on: no RHS section, blank lines before NAME,
// a long name that ends a line from column 15, a line after ENDATA, tabs in BOUNDS. Its messages
// still count lines in the file, not in the copy it reads.
TEST(MpsFiles, WhatCoinMpsIoRefusesOrCrashesOnIsRead) {
    const std::string rows =
        "ROWS\n N  COST\n L  R1\n G  R2\nCOLUMNS\n X1 COST 1 R1 1\n"
        " X2_LONG_NAME COST 2 R2 1\n";
    struct Case {
        const char* what;
        std::string text;
        // Expected lower bound of the second column and upper bound of the first. The defaults are
        // what a column has without bounds, so a case gives values only where its BOUNDS section
        // changes them.
        double lb2 = 0;
        double ub1 = kInf;
    };
    const Case cases[] = {
        {"straight to ENDATA", "NAME T\n" + rows + "ENDATA\n"},
        {"RANGES next", "NAME T\n" + rows + "RANGES\n    RNG       R2           3.0\nENDATA\n"},
        {"BOUNDS next", "NAME T\n" + rows + "BOUNDS\n UP BND       X1           5.0\nENDATA\n", 0,
         5},
        {"blank lines first", "\n   \n* note\nNAME T\n" + rows + "RHS\nENDATA\n"},
        {"a long last name in column 15",
         "NAME T\n" + rows + "RHS\nBOUNDS\n FR BND       X2_LONG_NAME\nENDATA\n", -kInf},
        {"a NUL ends its line, not the next one",
         "NAME T\n" + rows + "RHS\n    RHS       R1           0.0" + std::string(1, '\0') +
             "junk\nBOUNDS\n FR BND       X2_LONG_NAME\nENDATA\n",
         -kInf},
        {"a line after ENDATA", "NAME T\n" + rows + "ENDATA\n2           1.0\n"},
        {"BOUNDS lines with tabs, one long and one ending in a long name",
         "NAME T\n" + rows + "RHS\nBOUNDS\n UP\tBND\tX1\t4" + std::string(80, ' ') +
             "\n FR\tBND\tX2_LONG_NAME\nENDATA\n",
         -kInf, 4},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MpsModel m;
        std::string error;
        ASSERT_TRUE(readMpsModel(dir.write("norhs.mps", c.text), m, error)) << error;
        // Every case either has no right-hand sides or gives 0, so b must be zeros of full length
        // even when the RHS section is absent.
        EXPECT_EQ(m.b, (std::vector<double>{0, 0}));
        EXPECT_EQ(m.ncols, 2);
        EXPECT_EQ(m.lb[1], c.lb2);
        EXPECT_EQ(m.ub[0], c.ub1);
        EXPECT_EQ(m.name, "T");
    }

    struct Fault {
        const char* what;
        std::string text;
        const char* line;
    };
    const Fault faults[] = {
        {"after the added RHS",
         "NAME T\n" + rows +
             "BOUNDS\n UP BND       X1           5.0\n UP BND       X9           5.0\nENDATA\n",
         "at line 11 "},
        {"after OBJSENSE",
         "NAME T\nOBJSENSE\n    MAX\n" + rows + "RHS\n    RHS       R9           1.0\nENDATA\n",
         "at line 12 "},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        MpsModel m;
        std::string error;
        EXPECT_FALSE(readMpsModel(dir.write("fault.mps", f.text), m, error));
        EXPECT_NE(error.find(f.line), std::string::npos) << error;
    }
}

// A reading that is stopped (Ctrl-C) or runs past its time limit ends with its own reason and
// an empty model, and the next reading of the same file works.
TEST(MpsLimits, AStoppedOrLateReadingEndsWithItsReason) {
    ScratchDir dir;
    const std::string plain = dir.write("rows.mps", kRowsModel);
    const std::string zipped = dir.writeGzip("rows.mps.gz", kRowsModel);
    // Already 1 before the first reading begins, so the stop is pending from the outset and no
    // timing is involved. The control holds only the address, and the copies in the table all look
    // at this same variable.
    volatile int pressed = 1;
    mps::ReadControl stopped;
    stopped.stop = &pressed;
    mps::ReadControl late;
    late.timeLimitSeconds = 1e-9;
    struct Case {
        const char* what;
        std::string path;
        mps::ReadControl control;
        std::string error;
    };
    const Case cases[] = {
        {"Ctrl-C pending", plain, stopped, "'" + plain + "': reading was interrupted"},
        {"Ctrl-C pending, gzip", zipped, stopped, "'" + zipped + "': reading was interrupted"},
        {"a time limit too short for the reading child", plain, late,
         "'" + plain + "' could not be read: the MPS reader did not finish within 1e-09 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MpsModel m;
        std::string error;
        EXPECT_FALSE(readMpsModel(c.path, m, error, c.control));
        // The whole message is compared here, not a fragment, so the path in quotes and the way
        // the limit is printed, 1e-09, are part of what the test fixes.
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(m.ncols, 0);
        EXPECT_TRUE(m.c.empty() && m.colStart.empty());
        // The flag is still 1 at this point. The reading succeeds because no control is passed,
        // which shows that a stop is tied to the call it was given to and leaves nothing behind.
        ASSERT_TRUE(readMpsModel(c.path, m, error)) << error;
        EXPECT_EQ(m.nrows, 10);
    }
}

// Written by the signal handler and read by ordinary code, hence volatile: the compiler must load
// it afresh each time and may not keep an earlier value.
volatile int ctrlC = 0;
timespec ctrlCAt;
// The time is stored before the flag is raised, so whoever finds ctrlC at 1 can rely on ctrlCAt
// being filled in. clock_gettime is one of the functions POSIX permits in a signal handler.
extern "C" void pressCtrlC(int) {
    clock_gettime(CLOCK_MONOTONIC, &ctrlCAt);
    ctrlC = 1;
}

// Ctrl-C during the reading of a large file ends it within moments, not at the end of the file.
TEST(MpsLimits, CtrlCEndsALongReadingAtOnce) {
    std::string text = "NAME          LARGE\nROWS\n N  COST\n";
    for (int i = 0; i < 100; ++i) text += " L  R" + std::to_string(i) + "\n";
    text += "COLUMNS\n";
    char line[64];
    for (int j = 0; j < 200000; ++j) {
        // The widths place the fields at the columns of fixed-format MPS. A line has 62 characters
        // with its newline and needs 63 bytes with the terminator, which just fits the buffer of
        // 64; widening a field means enlarging it. The largest j, 199999, has six digits and stays
        // within its seven.
        std::snprintf(line, sizeof line, "    C%-7d  COST      %12s   R%-7d  %12s\n", j, "1.5",
                      j % 100, "1");
        text += line;
    }
    text += "RHS\n    RHS       R0                   1\nENDATA\n";
    ScratchDir dir;
    const std::string file = dir.write("large.mps", text);

    struct sigaction press {};
    struct sigaction previous {};
    // The flags stay zero, so SA_RESTART is not set and a blocking system call that the alarm
    // interrupts can return with EINTR instead of being resumed.
    press.sa_handler = pressCtrlC;
    sigaction(SIGALRM, &press, &previous);
    ctrlC = 0;
    itimerval timer{};
    // The alarm comes once, after 50 ms, as the interval for repeats stays zero. It plays the part
    // of a user pressing Ctrl-C while the reading is under way.
    timer.it_value.tv_usec = 50000;
    setitimer(ITIMER_REAL, &timer, nullptr);
    mps::ReadControl control;
    control.stop = &ctrlC;
    MpsModel m;
    std::string error;
    const bool ok = readMpsModel(file, m, error, control);
    timespec returned;
    // The clock is read straight after the return, ahead of every check, so that their time is not
    // counted as delay.
    clock_gettime(CLOCK_MONOTONIC, &returned);
    sigaction(SIGALRM, &previous, nullptr);

    // If the reading had finished before the alarm, the remaining checks would say nothing about
    // interruption, and ctrlCAt would not hold the time of a press. The test stops with a hint
    // instead.
    ASSERT_EQ(ctrlC, 1) << "the reading ended before Ctrl-C; make the file larger";
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "'" + file + "': reading was interrupted");
    EXPECT_EQ(m.ncols, 0);
    // The nanosecond difference may be negative, and the sum still comes out right: from 1.9 s to
    // 2.1 s it is 1 - 0.8 = 0.2 s.
    const double late = static_cast<double>(returned.tv_sec - ctrlCAt.tv_sec) +
                        static_cast<double>(returned.tv_nsec - ctrlCAt.tv_nsec) * 1e-9;
    EXPECT_LT(late, 0.5) << "seconds from Ctrl-C to the end of the reading";
    ASSERT_TRUE(readMpsModel(file, m, error)) << error;
    EXPECT_EQ(m.ncols, 200000);
}

// ---- MIPLIB: the arguments, read back as korvane reads them, are the model CBC reads ----

struct PublishedModel {
    std::string name;
    int rows = 0, cols = 0, integers = 0;
    double objective = 0;
};

// Reads one model per line, with the fields in the order name, rows, columns, integers, objective.
// They are split at plain commas, so a quoted field containing a comma is not supported, and a
// count that is not a number makes stoi throw. A file that cannot be opened gives an empty list,
// which the caller's check on the number of models catches.
std::vector<PublishedModel> publishedModels() {
    std::vector<PublishedModel> out;
    std::ifstream csv(std::string(MIPLIB_DIR) + "/optimal.csv");
    std::string line;
    std::getline(csv, line);  // header
    while (std::getline(csv, line)) {
        if (line.empty()) continue;
        std::stringstream s(line);
        PublishedModel p;
        std::string field;
        std::getline(s, p.name, ',');
        std::getline(s, field, ',');
        p.rows = std::stoi(field);
        std::getline(s, field, ',');
        p.cols = std::stoi(field);
        std::getline(s, field, ',');
        p.integers = std::stoi(field);
        std::getline(s, field, ',');
        p.objective = std::stod(field);
        out.push_back(p);
    }
    return out;
}

// Clp marks a missing bound with plus or minus DBL_MAX where the model has an infinity. The
// mapping is used both for loading the solver and for comparing bounds with what it returns.
double finite(double v) { return v == kInf ? DBL_MAX : v == -kInf ? -DBL_MAX : v; }

// The model as korvane hands it on: rows from CTYPE, B and RANGEVAR; integer columns.
void loadAsKorvaneReadsIt(const MpsModel& m, OsiClpSolverInterface& solver) {
    // The model keeps 64-bit indices while the solver is given int arrays, so both index vectors
    // are copied element by element.
    std::vector<int> start(m.colStart.begin(), m.colStart.end());
    std::vector<int> index(m.rowIndex.begin(), m.rowIndex.end());
    std::vector<double> rowLower(m.nrows), rowUpper(m.nrows), lb(m.ncols), ub(m.ncols);
    for (size_t i = 0; i < static_cast<size_t>(m.nrows); ++i) {
        auto bounds = korvaneRowBounds(m, i);
        rowLower[i] = finite(bounds.first);
        rowUpper[i] = finite(bounds.second);
    }
    for (size_t j = 0; j < static_cast<size_t>(m.ncols); ++j) {
        lb[j] = finite(m.lb[j]);
        ub[j] = finite(m.ub[j]);
    }
    // loadProblem copies what it is given, unlike assignProblem, which takes the arrays over. The
    // local vectors may therefore end with this function.
    solver.loadProblem(static_cast<int>(m.ncols), static_cast<int>(m.nrows), start.data(),
                       index.data(), m.value.data(), lb.data(), ub.data(), m.c.data(),
                       rowLower.data(), rowUpper.data());
    // The model uses the solver's own convention, 1 to minimise and -1 to maximise, so the value
    // passes through unchanged. The objective constant is not handed over; the caller has checked
    // that it is 0.
    solver.setObjSense(m.sense);
}

TEST(MpsMiplib, EveryModelReadsToTheModelCbcReads) {
    const std::vector<PublishedModel> models = publishedModels();
    ASSERT_EQ(models.size(), 20u);
    for (const PublishedModel& p : models) {
        SCOPED_TRACE(p.name);
        const std::string path = std::string(MIPLIB_DIR) + "/" + p.name + ".mps.gz";
        MpsModel m;
        std::string error;
        ASSERT_TRUE(readMpsModel(path, m, error)) << error;
        EXPECT_EQ(m.nrows, p.rows);
        EXPECT_EQ(m.ncols, p.cols);
        EXPECT_EQ(m.sense, 1);
        EXPECT_EQ(m.objectiveConstant, 0.0);
        // Binary columns count as integers too, since the published number covers both kinds. A
        // 'B' must also carry the bounds [0, 1] explicitly and not leave them to be inferred from
        // the letter.
        size_t integers = 0;
        for (size_t j = 0; j < m.vartype.size(); ++j) {
            if (m.vartype[j] == 'C') continue;
            ++integers;
            if (m.vartype[j] == 'B') {
                EXPECT_TRUE(m.lb[j] == 0 && m.ub[j] == 1);
            }
        }
        EXPECT_EQ(integers, static_cast<size_t>(p.integers));

        // The LP relaxation of korvane's reading equals that of CBC's own reading.
        OsiClpSolverInterface ours, theirs;
        ours.messageHandler()->setLogLevel(0);
        theirs.messageHandler()->setLogLevel(0);
        loadAsKorvaneReadsIt(m, ours);
        // The path already has its extension, so an empty one is passed to keep the solver from
        // adding its own. A result of 0 means that it read the file without errors.
        ASSERT_EQ(theirs.readMps(path.c_str(), ""), 0);
        ours.initialSolve();
        theirs.initialSolve();
        ASSERT_TRUE(ours.isProvenOptimal());
        ASSERT_TRUE(theirs.isProvenOptimal());
        // The tolerance is relative for large objectives and absolute for small ones: at 50000 it
        // is 5e-5, and below 1 in magnitude it stays at 1e-9, so an optimum of 0 does not demand
        // exact equality.
        EXPECT_NEAR(ours.getObjValue(), theirs.getObjValue(),
                    1e-9 * std::max(1.0, std::fabs(theirs.getObjValue())));
        // Equal optima alone would not show a wrong type, as the relaxation ignores integrality,
        // nor a wrong bound that happens not to matter at the optimum. Each column is therefore
        // compared directly, and the first mismatch ends the test instead of being repeated for
        // thousands of columns.
        for (int j = 0; j < theirs.getNumCols(); ++j) {
            ASSERT_EQ(m.vartype[j] != 'C', theirs.isInteger(j)) << "column " << j;
            ASSERT_EQ(finite(m.lb[j]), theirs.getColLower()[j]) << "column " << j;
            ASSERT_EQ(finite(m.ub[j]), theirs.getColUpper()[j]) << "column " << j;
        }
    }
}

}  // namespace
