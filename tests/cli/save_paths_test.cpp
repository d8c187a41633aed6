// Every command of vscale saves through the one safe writer: what it does to
// special files, links, permission bits, read-only files, long names and a
// file-size limit, and that a closed or full stdout never costs the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tool_test.h"

namespace {

namespace fs = std::filesystem;
using tooltest::Bytes;
using tooltest::Outcome;
using tooltest::ReadFile;
using tooltest::Setting;

// Runs the vscale tool once for each row of a table of commands and judges it by its exit code,
// its stderr, the bytes it saved and the names left in the output folder. SetUp gives each test a
// fresh folder in out_, Save turns the current row into a command line, and ExpectRefused and
// Names check what came of it. Reference pictures go to dir_ instead, so that Names sees only what
// the saves under test left in out_.
const fs::path kPicture = fs::path(VS_FIXTURES) / "surface" / "grid.png";

struct Command {
    const char* name;
    std::vector<std::string> options;
    const char* failurePrefix;  // how its failed save begins on stderr
    // Saves into a folder on a RAM disk, where scale makes its result in
    // the file itself.
    bool ramDisk = false;
    // Defaults to the command's name, which works because name is declared first. A second row for
    // the same command must set its own, since GoogleTest wants unique test names within a suite.
    const char* testName = name;
};

// Order matters: the stdout tests take every row after the first, so convert must stay at the
// front.
const Command kCommands[] = {
    {"convert", {}, "保存失败: "},
    {"scale", {"--method", "bilinear"}, "保存失败: "},
    {"zoom", {"--mag", "20"}, "vscale zoom: "},
    {"scale", {"--method", "bilinear"}, "保存失败: ", true, "scale_on_a_RAM_disk"},
};

constexpr char kRamDisk[] = "/dev/shm";

// Asks the kernel for the file system type instead of relying on the path. A folder that can't be
// queried counts as no RAM disk.
bool IsRamDisk(const char* folder) {
    struct statfs where {};
    return statfs(folder, &where) == 0 && where.f_type == TMPFS_MAGIC;
}

class SavePaths : public tooltest::ToolTest, public testing::WithParamInterface<Command> {
protected:
    void SetUp() override {
        tooltest::ToolTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked for
        // here.
        if (IsSkipped()) return;
        if (GetParam().ramDisk) {
            if (!IsRamDisk(kRamDisk)) GTEST_SKIP() << kRamDisk << " is not a RAM disk";
            std::string pattern = std::string(kRamDisk) + "/vs-save-paths-XXXXXX";
            // mkdtemp writes the real name over the X's in place. out_ is set only after it
            // succeeds, so an empty out_ means there is no folder to remove.
            ASSERT_NE(mkdtemp(pattern.data()), nullptr);
            out_ = pattern;
        } else {
            out_ = dir_ / "out";
            fs::create_directory(out_);
        }
    }
    // Also runs after a skipped or failed SetUp, hence the test for an empty out_. The RAM disk
    // folder lies outside dir_ and needs its own removal.
    void TearDown() override {
        if (GetParam().ramDisk && !out_.empty()) fs::remove_all(out_);
        tooltest::ToolTest::TearDown();
    }

    // Options follow the two paths, as in "scale grid.png out.bmp --method bilinear".
    Outcome Save(const fs::path& target, const Setting& setting = {}) const {
        const Command& c = GetParam();
        std::vector<std::string> args{c.name, kPicture.string(), target.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        return Vscale(args, setting);
    }

    // The command's file for the picture, saved to a fresh name.
    Bytes Expected() const {
        const fs::path reference = dir_ / "reference.bmp";
        const Outcome r = Save(reference);
        EXPECT_EQ(r.exit, 0) << r.err;
        return ReadFile(reference);
    }

    void ExpectRefused(const Outcome& r, const std::string& cause) const {
        EXPECT_EQ(r.exit, 1) << r.err;
        // rfind with position 0 can match only at the start, so this checks a prefix.
        EXPECT_EQ(r.err.rfind(GetParam().failurePrefix, 0), 0u) << r.err;
        EXPECT_NE(r.err.find(cause), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }

    // What the output folder holds, sorted: nothing a save left behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out_)) names.push_back(e.path().filename());
        // Directory iteration has no set order; the tests compare against sorted lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path out_;
};

void WriteBytes(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

TEST_P(SavePaths, AFileSizeLimitIsACleanFailureThatKeepsTheOldFile) {
    const fs::path target = out_ / "out.bmp";
    WriteBytes(target, std::string(50, 'o'));
    Setting limited;
    // The limit lies above the 50 bytes of the old file, so only the new picture can run into it.
    limited.fileSizeLimit = 100;  // every command's file is larger
    ExpectRefused(Save(target, limited), "File too large");
    EXPECT_EQ(ReadFile(target), Bytes(50, 'o'));
    EXPECT_EQ(Names(), std::vector<std::string>{"out.bmp"});
}

TEST_P(SavePaths, SpecialFilesAndBadLinksAreRefusedAndLeftAsTheyAre) {
    ASSERT_EQ(mkfifo((out_ / "fifo.bmp").c_str(), 0644), 0);
    fs::create_directory(out_ / "folder");
    // A link that names itself, so resolving it ends in ELOOP.
    fs::create_symlink("loop.bmp", out_ / "loop.bmp");
    fs::create_symlink("folder", out_ / "to-folder.bmp");
    // Making a device node takes root; other users skip this case. Device 1, 3 is the null device
    // on Linux.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(mknod((out_ / "null.bmp").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }

    ExpectRefused(Save(out_ / "fifo.bmp"), "is not a regular file");
    ExpectRefused(Save(out_ / "folder"), "is not a regular file");
    ExpectRefused(Save(out_ / "to-folder.bmp"), "is not a regular file");
    ExpectRefused(Save(out_ / "loop.bmp"), "Too many levels of symbolic links");
    if (root) ExpectRefused(Save(out_ / "null.bmp"), "is not a regular file");

    // symlink_status looks at the entry itself without following a link.
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(out_ / "fifo.bmp")));
    EXPECT_TRUE(fs::is_symlink(out_ / "loop.bmp"));
    EXPECT_TRUE(fs::is_symlink(out_ / "to-folder.bmp"));
    EXPECT_TRUE(fs::is_empty(out_ / "folder"));
    if (root) {
        EXPECT_TRUE(fs::is_character_file(fs::symlink_status(out_ / "null.bmp")));
    }
    std::vector<std::string> expected{"fifo.bmp", "folder", "loop.bmp", "to-folder.bmp"};
    // Index 3 keeps the list sorted: null.bmp falls between loop.bmp and to-folder.bmp.
    if (root) expected.insert(expected.begin() + 3, "null.bmp");
    EXPECT_EQ(Names(), expected);
}

TEST_P(SavePaths, ALinkIsFollowedAndAReplacedFileKeepsItsMode) {
    const Bytes want = Expected();
    WriteBytes(out_ / "real.bmp", "old");
    fs::create_symlink("real.bmp", out_ / "link.bmp");
    ASSERT_EQ(Save(out_ / "link.bmp").exit, 0);
    EXPECT_TRUE(fs::is_symlink(out_ / "link.bmp"));
    EXPECT_EQ(ReadFile(out_ / "real.bmp"), want);

    // A write by anyone but root clears a set-user-ID bit, so the tool runs
    // as the file's owner, nobody, when the test runs as root.
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    // The user nobody must be able to pass through dir_ and to write in out_.
    ASSERT_EQ(chmod(out_.c_str(), 0777), 0);
    Setting owner;
    owner.asNobody = true;
    for (const mode_t mode : {0600, 04755, 0640}) {
        const fs::path target = out_ / "moded.bmp";
        WriteBytes(target, "old");
        if (geteuid() == 0) {
            ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
        }
        // Must come after the write and the chown, as either can clear the set-user-ID bit of
        // 04755.
        ASSERT_EQ(chmod(target.c_str(), mode), 0);
        const Outcome r = Save(target, owner);
        ASSERT_EQ(r.exit, 0) << r.err;
        struct stat st {};
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        // The mask 07777 keeps the set-user-ID bit in the comparison; 0777 would drop it.
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(ReadFile(target), want);
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.bmp", "moded.bmp", "real.bmp"}));
}

TEST_P(SavePaths, AReadOnlyFileIsRefusedEvenInAFolderAnyoneMayWrite) {
    // As root the tool runs as nobody, which permission bits do stop.
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    // With the folder open to everyone, a rename over the file would be allowed, so the refusal
    // has to come from the file's own mode.
    ASSERT_EQ(chmod(out_.c_str(), 0777), 0);
    const fs::path target = out_ / "locked.bmp";
    WriteBytes(target, "keep");
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    Setting nobody;
    nobody.asNobody = true;
    ExpectRefused(Save(target, nobody), "Permission denied");
    EXPECT_EQ(ReadFile(target), Bytes({'k', 'e', 'e', 'p'}));
    EXPECT_EQ(Names(), std::vector<std::string>{"locked.bmp"});
}

TEST_P(SavePaths, NamesUpToTheFileSystemsLongestAreSaved) {
    const Bytes want = Expected();
    // Lengths include ".bmp", so 255 means 251 n's plus 4. At 249 the name itself fits, but a
    // temporary name made by adding 7 characters would reach 256, over the limit of 255.
    for (const std::size_t length : {249, 255}) {
        const fs::path target = out_ / (std::string(length - 4, 'n') + ".bmp");
        const Outcome r = Save(target);
        EXPECT_EQ(r.exit, 0) << length << ": " << r.err;
        EXPECT_EQ(ReadFile(target), want) << length;
        fs::remove(target);
    }
    EXPECT_EQ(Names(), std::vector<std::string>{});
}

// The commands that print a line once the file is saved.
class PrintingSavePaths : public SavePaths {};

TEST_P(PrintingSavePaths, AClosedOrFullStdoutNeverCostsTheSavedFile) {
    const Bytes want = Expected();
    const std::pair<Setting::Stdout, const char*> kStdouts[] = {
        {Setting::Stdout::ClosedPipe, "Broken pipe"},
        {Setting::Stdout::Full, "No space left"},
        {Setting::Stdout::Closed, "Bad file descriptor"},
    };
    for (const auto& [out, cause] : kStdouts) {
        const fs::path target = out_ / "out.bmp";
        Setting setting;
        setting.out = out;
        const Outcome r = Save(target, setting);
        // Exit 3 sets a saved file with a lost report apart from a failed save, which exits 1.
        // Getting an exit code for the closed pipe also shows that SIGPIPE did not end the tool.
        EXPECT_EQ(r.exit, 3) << r.err;
        EXPECT_NE(r.err.find(target.string() + " is saved, but its timing could not be printed: "),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(cause), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(target), want);
        // Each run must create the file anew; one left from the run before would pass the
        // comparison by itself.
        fs::remove(target);
    }
}

std::string CommandName(const testing::TestParamInfo<Command>& info) {
    return info.param.testName;
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, SavePaths, testing::ValuesIn(kCommands), CommandName);
// Starting one past the beginning leaves out convert. Tests defined on SavePaths are not run again
// for the derived fixture.
INSTANTIATE_TEST_SUITE_P(ScaleAndZoom, PrintingSavePaths,
                         testing::ValuesIn(std::begin(kCommands) + 1, std::end(kCommands)),
                         CommandName);

}  // namespace
