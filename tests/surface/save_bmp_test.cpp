// The BMP writer: the bytes of the file, and what happens to the path when
// writing cannot be done.
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/statfs.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <vector>

#include "scale/surface.h"

namespace {

namespace fs = std::filesystem;
using scale::ClsDIB;
using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& p, const Bytes& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::uint32_t LE32(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

// A folder of its own for each test, removed afterwards.
class SaveBMPTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vs-save-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    // Only the named files are in the folder: no temporary file is left.
    void ExpectFolderHoldsOnly(std::vector<std::string> names) {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir_)) found.push_back(e.path().filename());
        std::sort(found.begin(), found.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(found, names);
    }
    fs::path dir_;
};

// Pixel bytes 0, 1, 2, ... so that every byte's place in the file shows.
void FillCounting(ClsDIB& s) {
    for (std::int32_t i = 0; i < s.DataSize(); ++i) s.DataPtr()[i] = static_cast<std::uint8_t>(i);
}

struct LayoutCase {
    std::int32_t width, height, bits;
    std::uint32_t pixelOffset, dataSize;
};

class SaveBMPLayout : public SaveBMPTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(SaveBMPLayout, HeadersThenTableThenPixelsAsInMemory) {
    const LayoutCase c = GetParam();
    ClsDIB s;
    ASSERT_TRUE(s.Create(c.width, c.height, c.bits));
    FillCounting(s);
    const fs::path path = dir_ / "out.bmp";
    ASSERT_TRUE(s.SaveBMP(path.string()));

    const Bytes file = ReadFile(path);
    ASSERT_EQ(file.size(), c.pixelOffset + c.dataSize);
    EXPECT_EQ(file[0], 0x42);
    EXPECT_EQ(file[1], 0x4D);
    EXPECT_EQ(LE32(file, 2), file.size());
    EXPECT_EQ(LE32(file, 6), 0u);
    EXPECT_EQ(LE32(file, 10), c.pixelOffset);
    // The information header is the surface's own, byte for byte.
    EXPECT_EQ(LE32(file, 14), 40u);
    EXPECT_EQ(Bytes(file.begin() + 14, file.begin() + 54),
              Bytes(reinterpret_cast<const std::uint8_t*>(&s.BmpInfo()->bmiHeader),
                    reinterpret_cast<const std::uint8_t*>(&s.BmpInfo()->bmiHeader) + 40));
    EXPECT_EQ(static_cast<std::int32_t>(LE32(file, 18)), c.width);
    EXPECT_EQ(static_cast<std::int32_t>(LE32(file, 22)), c.height);
    EXPECT_EQ(file[28], c.bits);
    EXPECT_EQ(LE32(file, 34), c.dataSize);
    // The colour table holds what the section returns; the pixels follow.
    if (c.bits <= 8) {
        const std::uint32_t entries = 1u << c.bits;
        std::vector<platform::RGBQUAD> table(entries);
        const platform::UINT got = platform::GetDIBColorTable(s.hDC(), 0, entries, table.data());
        Bytes expected(4 * entries, 0);
        std::memcpy(expected.data(), table.data(), 4 * got);
        EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + c.pixelOffset), expected);
    }
    EXPECT_EQ(Bytes(file.begin() + c.pixelOffset, file.end()),
              Bytes(s.DataPtr(), s.DataPtr() + s.DataSize()));
    ExpectFolderHoldsOnly({"out.bmp"});
}

INSTANTIATE_TEST_SUITE_P(Table, SaveBMPLayout,
                         testing::Values(LayoutCase{1, 1, 24, 54, 4}, LayoutCase{5, 3, 24, 54, 48},
                                         LayoutCase{3, 3, 32, 54, 36},
                                         LayoutCase{3, 2, 16, 54, 16},
                                         LayoutCase{7, 2, 8, 54 + 1024, 16},
                                         LayoutCase{10, 2, 4, 118, 16},
                                         LayoutCase{33, 2, 1, 62, 16}));

TEST_F(SaveBMPTest, AFileOfSeveralWritebackBlocksIsWrittenWhole) {
    // About 20 MB: the writer's blocks end inside the pixels, not at a row.
    ClsDIB s;
    ASSERT_TRUE(s.Create(2731, 2459, 24));
    for (std::int32_t i = 0; i < s.DataSize(); ++i) {
        s.DataPtr()[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
    }
    const fs::path path = dir_ / "big.bmp";
    ASSERT_TRUE(s.SaveBMP(path.string()));
    const Bytes file = ReadFile(path);
    ASSERT_EQ(file.size(), 54u + static_cast<std::size_t>(s.DataSize()));
    EXPECT_TRUE(std::equal(file.begin() + 54, file.end(), s.DataPtr()));
    ExpectFolderHoldsOnly({"big.bmp"});
}

TEST_F(SaveBMPTest, OneBlueGreenRedPixelIs58Bytes) {
    ClsDIB s;
    ASSERT_TRUE(s.Create(1, 1, 24));
    s.DataPtr()[0] = 0x11;  // blue
    s.DataPtr()[1] = 0x22;  // green
    s.DataPtr()[2] = 0x33;  // red
    const fs::path path = dir_ / "one.bmp";
    ASSERT_TRUE(s.SaveBMP(path.string()));
    const Bytes expected = {
        0x42, 0x4D, 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
        40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,  // size, width, height, planes, bits
        0, 0, 0, 0, 4, 0, 0, 0,                            // compression, image size
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    // resolutions, colour counts
        0x11, 0x22, 0x33, 0,                               // the pixel and its padding
    };
    EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(SaveBMPTest, ALongerOldFileIsReplacedWhole) {
    const fs::path path = dir_ / "old.bmp";
    WriteFile(path, Bytes(5000, 0x77));
    ClsDIB s;
    ASSERT_TRUE(s.Create(5, 3, 24));
    ASSERT_TRUE(s.SaveBMP(path.string()));
    EXPECT_EQ(fs::file_size(path), 102u);
    ExpectFolderHoldsOnly({"old.bmp"});
}

TEST_F(SaveBMPTest, AReplacedFileKeepsItsPermissionBits) {
    const fs::path path = dir_ / "shared.bmp";
    WriteFile(path, Bytes(10, 1));
    fs::permissions(path, fs::perms(0640));
    ClsDIB s;
    ASSERT_TRUE(s.Create(2, 2, 24));
    ASSERT_TRUE(s.SaveBMP(path.string()));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0640));
}

TEST_F(SaveBMPTest, ANewFileGetsTheUmasksPermissions) {
    const mode_t old = umask(022);
    ClsDIB s;
    ASSERT_TRUE(s.Create(2, 2, 24));
    const fs::path path = dir_ / "new.bmp";
    const bool saved = s.SaveBMP(path.string());
    umask(old);
    ASSERT_TRUE(saved);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0644));
}

TEST_F(SaveBMPTest, ALinkStaysALinkAndItsFileGetsTheContent) {
    const fs::path real = dir_ / "real.bmp";
    const fs::path link = dir_ / "link.bmp";
    WriteFile(real, Bytes(3, 9));
    fs::create_symlink("real.bmp", link);
    ClsDIB s;
    ASSERT_TRUE(s.Create(1, 1, 24));
    ASSERT_TRUE(s.SaveBMP(link.string()));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::file_size(real), 58u);
}

TEST_F(SaveBMPTest, EmptySurfaceWritesNothing) {
    const fs::path path = dir_ / "keep.bmp";
    WriteFile(path, Bytes{1, 2, 3});
    ClsDIB s;
    std::string why;
    EXPECT_FALSE(s.SaveBMP(path.string(), &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(ReadFile(path), (Bytes{1, 2, 3}));
    EXPECT_FALSE(s.SaveBMP((dir_ / "absent.bmp").string()));
    ExpectFolderHoldsOnly({"keep.bmp"});
}

TEST_F(SaveBMPTest, MissingFolderCreatesNothing) {
    ClsDIB s;
    ASSERT_TRUE(s.Create(2, 2, 24));
    std::string why;
    EXPECT_FALSE(s.SaveBMP((dir_ / "no" / "such.bmp").string(), &why));
    EXPECT_NE(why.find("No such file"), std::string::npos) << why;
    ExpectFolderHoldsOnly({});
}

TEST_F(SaveBMPTest, TheLongestNameTheFolderTakesIsSaved) {
    // The temporary file's name has a length of its own, whatever the target's.
    ClsDIB s;
    ASSERT_TRUE(s.Create(2, 2, 24));
    const std::string name = std::string(251, 'n') + ".bmp";
    ASSERT_TRUE(s.SaveBMP((dir_ / name).string()));
    EXPECT_EQ(fs::file_size(dir_ / name), 70u);
    ExpectFolderHoldsOnly({name});
}

TEST_F(SaveBMPTest, PathsThatAreNotFilesAreRefused) {
    ClsDIB s;
    ASSERT_TRUE(s.Create(2, 2, 24));
    fs::create_directory(dir_ / "sub");
    EXPECT_FALSE(s.SaveBMP((dir_ / "sub").string()));
    EXPECT_FALSE(s.SaveBMP((dir_ / "sub").string() + "/"));
    EXPECT_FALSE(s.SaveBMP(""));
    EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
    ExpectFolderHoldsOnly({"sub"});
}

// Runs `body` in a child process and returns its exit code. As root the
// child first becomes nobody, since permission bits do not stop root.
int InChild(bool unprivileged, const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(100);
        }
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// 0 when SaveBMP refused with a cause containing `expected`, 1 when it
// reported success, 2 when it refused for another cause.
int RefusedFor(const ClsDIB& s, const fs::path& path, const char* expected) {
    std::string why;
    if (s.SaveBMP(path.string(), &why)) return 1;
    return why.find(expected) != std::string::npos ? 0 : 2;
}

TEST_F(SaveBMPTest, ReadOnlyFileIsLeftUntouched) {
    const fs::path path = dir_ / "locked.bmp";
    WriteFile(path, Bytes(300, 0x42));
    fs::permissions(path, fs::perms(0444));
    fs::permissions(dir_, fs::perms(0777));  // the folder itself would take the file
    ClsDIB s;
    ASSERT_TRUE(s.Create(5, 3, 24));
    EXPECT_EQ(InChild(true, [&] { return RefusedFor(s, path, "Permission denied"); }), 0);
    EXPECT_EQ(ReadFile(path), Bytes(300, 0x42));
    ExpectFolderHoldsOnly({"locked.bmp"});
}

TEST_F(SaveBMPTest, ReadOnlyFolderIsRefusedBeforeAnythingIsWritten) {
    const fs::path path = dir_ / "inside.bmp";
    WriteFile(path, Bytes(20, 3));
    fs::permissions(path, fs::perms(0666));
    fs::permissions(dir_, fs::perms(0555));
    ClsDIB s;
    ASSERT_TRUE(s.Create(5, 3, 24));
    EXPECT_EQ(InChild(true, [&] { return RefusedFor(s, path, "Permission denied"); }), 0);
    EXPECT_EQ(InChild(true, [&] { return RefusedFor(s, dir_ / "new.bmp", "Permission denied"); }),
              0);
    EXPECT_EQ(ReadFile(path), Bytes(20, 3));
    ExpectFolderHoldsOnly({"inside.bmp"});
}

TEST_F(SaveBMPTest, FullDiskLeavesTheOldFileByteForByte) {
    // A file-size limit in a child process stands in for a full disk. The
    // child keeps SIGXFSZ's default action, which ends a process that writes
    // past the limit: the save must turn it into a refusal, and leave the
    // signal neither blocked nor pending behind it.
    const fs::path path = dir_ / "precious.bmp";
    Bytes old(700);
    for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<std::uint8_t>(i * 7);
    WriteFile(path, old);
    ClsDIB s;
    ASSERT_TRUE(s.Create(40, 30, 24));  // 3654 bytes, over the limit below
    FillCounting(s);

    const int result = InChild(false, [&] {
        signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        const int refused = RefusedFor(s, path, "File too large");
        sigset_t blocked, pending;
        sigprocmask(SIG_BLOCK, nullptr, &blocked);
        sigpending(&pending);
        if (sigismember(&blocked, SIGXFSZ) || sigismember(&pending, SIGXFSZ)) return 3;
        return refused;
    });
    EXPECT_EQ(result, 0) << "1: reported success; 2: another cause; 3: SIGXFSZ left held; "
                            "-1: the process was ended";
    EXPECT_EQ(ReadFile(path), old);
    ExpectFolderHoldsOnly({"precious.bmp"});
}

// A surface made in a file opened in place on a RAM disk, with its rows
// 54 bytes into the mapping, saves the bytes SaveBMP writes from memory.
TEST_F(SaveBMPTest, AFileMadeInPlaceOnARamDiskHoldsTheSameBytes) {
    struct statfs where {};
    if (statfs("/dev/shm", &where) != 0 || where.f_type != TMPFS_MAGIC) {
        GTEST_SKIP() << "/dev/shm is not a RAM disk";
    }
    std::string pattern = "/dev/shm/vs-in-place-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path ram = pattern;
    const auto holds = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(ram)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    };

    ClsDIB reference;
    ASSERT_TRUE(reference.Create(37, 100, 24));  // three pages and a bit
    FillCounting(reference);
    ASSERT_TRUE(reference.SaveBMP((dir_ / "reference.bmp").string()));
    const Bytes want = ReadFile(dir_ / "reference.bmp");

    // Opened in parts, the pixels made in the file have their pages given
    // row by row, and the headers get theirs from the save; copied pixels
    // get theirs from the save too.
    for (const bool inParts : {false, true}) {
        for (const bool placed : {true, false}) {
            SCOPED_TRACE(std::string(inParts ? "in parts, " : "") + (placed ? "placed" : "copied"));
            platform::FileReplacement file;
            const std::string path = (ram / "out.bmp").string();
            ASSERT_TRUE(inParts ? file.OpenInParts(path, reference.BMPFileSize())
                                : file.Open(path, reference.BMPFileSize()));
            ClsDIB s;
            if (placed) s.PlaceNextPixels({file.Bytes(), file.Size()}, ClsDIB::BMPPixelOffset(24));
            ASSERT_TRUE(s.CreateToOverwrite(37, 100, 24));
            EXPECT_EQ(s.DataPtr() == file.Bytes() + 54, placed);
            for (std::size_t row = 0; placed && row < 100; ++row) {
                ASSERT_TRUE(file.Reserve(54 + row * 112, 112));
            }
            EXPECT_FALSE(file.Reserve(file.Size() - 1, 2));
            FillCounting(s);
            if (placed) file.Release(54 + 10 * 112, 80 * 112);  // stays in the file
            ASSERT_TRUE(s.SaveBMP(file));
            EXPECT_EQ(ReadFile(ram / "out.bmp"), want);
            EXPECT_FALSE(file.Commit());
        }
    }

    // A file of another size is refused and, never committed, leaves nothing.
    {
        platform::FileReplacement file;
        ASSERT_TRUE(file.Open((ram / "other.bmp").string(), 100));
        std::string why;
        EXPECT_FALSE(reference.SaveBMP(file, &why));
        EXPECT_NE(why.find("does not fit"), std::string::npos) << why;
    }
    EXPECT_EQ(holds(), std::vector<std::string>{"out.bmp"});
    fs::remove_all(ram);
}

// A file opened for writes takes pieces in any order, overlapping or not;
// SaveBMP adds the headers and the pixels it lacks. The old file stays as
// it was until the commit, and a file committed with a gap is refused.
TEST_F(SaveBMPTest, AFileOpenedForWritesTakesItsPiecesInAnyOrder) {
    ClsDIB s;
    ASSERT_TRUE(s.Create(37, 50, 24));  // rows of 112 bytes
    FillCounting(s);
    ASSERT_TRUE(s.SaveBMP((dir_ / "reference.bmp").string()));
    const Bytes want = ReadFile(dir_ / "reference.bmp");
    const fs::path path = dir_ / "out.bmp";
    WriteFile(path, Bytes(10, 9));
    const auto pixels = [&](std::size_t at, std::size_t size) {
        return platform::FilePiece(s.DataPtr() + at, size);
    };
    {
        platform::FileReplacement file;
        ASSERT_TRUE(file.OpenForWrites(path.string(), s.BMPFileSize()));
        EXPECT_EQ(file.Bytes(), nullptr);
        // The top rows first, as a decoder gives them, then one that
        // overlaps two parts written before.
        ASSERT_TRUE(file.Write(54 + 40 * 112, pixels(40 * 112, 10 * 112)));
        ASSERT_TRUE(file.Write(54 + 10 * 112, pixels(10 * 112, 20 * 112)));
        ASSERT_TRUE(file.Write(54 + 25 * 112, pixels(25 * 112, 20 * 112)));
        const std::vector<std::pair<std::size_t, std::size_t>> gaps = {{0, 54 + 10 * 112}};
        EXPECT_EQ(file.Unwritten(), gaps);
        EXPECT_FALSE(file.Write(s.BMPFileSize() - 1, pixels(0, 2)));
        EXPECT_EQ(ReadFile(path), Bytes(10, 9));
        ASSERT_TRUE(s.SaveBMP(file));
        EXPECT_TRUE(file.Unwritten().empty());
    }
    EXPECT_TRUE(ReadFile(path) == want);
    {
        platform::FileReplacement file;
        ASSERT_TRUE(file.OpenForWrites(path.string(), s.BMPFileSize()));
        ASSERT_TRUE(file.Write(0, pixels(0, 100)));
        std::string why;
        EXPECT_FALSE(file.Commit(&why));
        EXPECT_NE(why.find("not written in full"), std::string::npos) << why;
    }
    {
        // One never committed leaves nothing either.
        platform::FileReplacement file;
        ASSERT_TRUE(file.OpenForWrites(path.string(), s.BMPFileSize()));
        ASSERT_TRUE(file.Write(54, pixels(0, 100)));
    }
    EXPECT_TRUE(ReadFile(path) == want);
    ExpectFolderHoldsOnly({"out.bmp", "reference.bmp"});
}

TEST_F(SaveBMPTest, AFileIsOpenedInPlaceOnlyOnARamDisk) {
    struct statfs where {};
    ASSERT_EQ(statfs(dir_.c_str(), &where), 0);
    if (where.f_type == TMPFS_MAGIC) GTEST_SKIP() << dir_ << " is on a RAM disk";
    platform::FileReplacement file;
    std::string why;
    EXPECT_FALSE(file.Open((dir_ / "out.bmp").string(), 1000, &why));
    EXPECT_NE(why.find("in place"), std::string::npos) << why;
    EXPECT_EQ(file.Bytes(), nullptr);
    ExpectFolderHoldsOnly({});
}

}  // namespace
