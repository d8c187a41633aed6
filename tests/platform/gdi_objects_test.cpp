// Handles, selection and DIB sections.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "gdi_test_support.h"
#include "platform/gdi.h"

namespace platform {
namespace {

using testing_support::Header;
using testing_support::InfoBlock;

// Follows one section through two contexts to pin the ownership rule: a bitmap sits in at most one
// context at a time, and has to be swapped out before it can be deleted.
TEST(GdiObjects, SelectionLifecycle) {
    const HDC dc = CreateCompatibleDC(kNullDC);
    ASSERT_NE(dc, kNullDC);
    InfoBlock info = Header(5, 3, 24);
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(dc, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, kNullBitmap);
    ASSERT_NE(bits, nullptr);

    // SelectObject hands back the bitmap the context held before. The test keeps that handle
    // because selecting it again is how the section gets released further down.
    const HBITMAP stock = SelectObject(dc, bitmap);
    ASSERT_NE(stock, kNullBitmap);
    EXPECT_NE(stock, bitmap);
    // Selected: cannot be deleted nor selected into a second context.
    EXPECT_EQ(DeleteObject(bitmap), FALSE);
    const HDC other = CreateCompatibleDC(kNullDC);
    // The refused selection answers with the null handle and leaves the first context alone, which
    // is why the swap below still gets the section back from it.
    EXPECT_EQ(SelectObject(other, bitmap), kNullBitmap);
    // Selecting it again into its own context is harmless.
    EXPECT_EQ(SelectObject(dc, bitmap), bitmap);

    // Putting the stock bitmap back releases the section, so the DeleteObject that answered FALSE
    // above answers TRUE two lines on.
    EXPECT_EQ(SelectObject(dc, stock), bitmap);
    EXPECT_EQ(DeleteObject(stock), TRUE);  // the stock bitmap stays
    EXPECT_EQ(DeleteObject(bitmap), TRUE);
    EXPECT_EQ(DeleteDC(dc), TRUE);
    EXPECT_EQ(DeleteDC(other), TRUE);

    // A second context still gets a stock bitmap to hand back.
    const HDC third = CreateCompatibleDC(kNullDC);
    // The stock handle came from the first context, which is gone by now. Getting the same handle
    // back shows that the contexts share one stock bitmap and that deleting it had no effect.
    EXPECT_EQ(SelectObject(third, stock), stock);
    EXPECT_EQ(DeleteDC(third), TRUE);
}

// The section is still selected when its context goes. DeleteDC ends the selection but does not
// destroy the section, so the section still needs a DeleteObject of its own, and that call
// succeeds.
TEST(GdiObjects, DeletingContextFreesItsBitmap) {
    const HDC dc = CreateCompatibleDC(kNullDC);
    InfoBlock info = Header(2, 2, 32);
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(dc, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, bitmap);
    ASSERT_EQ(DeleteDC(dc), TRUE);
    EXPECT_EQ(DeleteObject(bitmap), TRUE);
}

TEST(GdiObjects, DeadAndNullHandlesFail) {
    const HDC dc = CreateCompatibleDC(kNullDC);
    InfoBlock info = Header(4, 4, 24);
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(dc, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    // Selecting and swapping back serves only to learn the stock handle. The loop below needs a
    // live bitmap, so that a failed SelectObject there can be blamed on the context alone.
    const HBITMAP stock = SelectObject(dc, bitmap);
    SelectObject(dc, stock);
    ASSERT_EQ(DeleteObject(bitmap), TRUE);
    ASSERT_EQ(DeleteDC(dc), TRUE);

    // Three kinds of dead context: one already deleted, the null handle, and a number this test
    // was not given. Each entry point has to answer with its own failure value, 0 or FALSE or the
    // null bitmap.
    for (const HDC dead : {dc, kNullDC, HDC{0xFFFFFFF0u}}) {
        SCOPED_TRACE(static_cast<unsigned>(dead));
        EXPECT_EQ(SelectObject(dead, stock), kNullBitmap);
        EXPECT_EQ(DeleteDC(dead), FALSE);
        // Zero can stand for failure here because success returns the previous mode, and the modes
        // are nonzero.
        EXPECT_EQ(SetStretchBltMode(dead, HALFTONE), 0);
        EXPECT_EQ(GetStretchBltMode(dead), 0);
        RGBQUAD table[2];
        EXPECT_EQ(GetDIBColorTable(dead, 0, 2, table), 0u);
        // Left unset, since the calls are expected to fail before reading it. It is still large
        // enough for the picture described: 4 pixels at 24 bits make rows of 12 bytes, 48 in all.
        BYTE pixels[64];
        EXPECT_EQ(SetDIBitsToDevice(dead, 0, 0, 4, 4, 0, 0, 0, 4, pixels, info.get(),
                                    DIB_RGB_COLORS), 0);
        EXPECT_EQ(StretchDIBits(dead, 0, 0, 4, 4, 0, 0, 4, 4, pixels, info.get(),
                                DIB_RGB_COLORS, SRCCOPY), 0);
        EXPECT_EQ(StretchBlt(dead, 0, 0, 1, 1, dead, 0, 0, 1, 1, SRCCOPY), FALSE);
    }
    for (const HBITMAP dead : {bitmap, kNullBitmap, HBITMAP{0xFFFFFFF0u}}) {
        SCOPED_TRACE(static_cast<unsigned>(dead));
        EXPECT_EQ(DeleteObject(dead), FALSE);
        BITMAP record;
        EXPECT_EQ(GetObjectA(dead, sizeof record, &record), 0);
        // A fresh, working context for each round, so the failures below can come only from the
        // bitmap handle.
        const HDC live = CreateCompatibleDC(kNullDC);
        EXPECT_EQ(SelectObject(live, dead), kNullBitmap);
        InfoBlock want = Header(4, 4, 32);
        // Exactly the 4 x 4 pixels at 32 bits that the call asks for: 4 * 4 * 4 = 64 bytes.
        BYTE out[64];
        EXPECT_EQ(GetDIBits(live, dead, 0, 4, out, want.get(), DIB_RGB_COLORS), 0);
        DeleteDC(live);
    }
    // A context handle is not a bitmap handle, nor the other way round.
    const HDC live = CreateCompatibleDC(kNullDC);
    // Both numbers belong to live objects, so these calls must fail on the kind of handle and not
    // because the number is dead.
    EXPECT_EQ(DeleteObject(HBITMAP{static_cast<std::uint32_t>(live)}), FALSE);
    EXPECT_EQ(DeleteDC(HDC{static_cast<std::uint32_t>(stock)}), FALSE);
    DeleteDC(live);
}

// A new context holds just the stock bitmap. It works as a handle, yet it offers neither pixels to
// blit nor a colour table to read.
TEST(GdiObjects, StockContextCannotBeDrawnInto) {
    const HDC dc = CreateCompatibleDC(kNullDC);
    EXPECT_EQ(StretchBlt(dc, 0, 0, 1, 1, dc, 0, 0, 1, 1, SRCCOPY), FALSE);
    RGBQUAD table[2];
    EXPECT_EQ(GetDIBColorTable(dc, 0, 2, table), 0u);
    DeleteDC(dc);
}

TEST(GdiObjects, StretchModeStaysSet) {
    const HDC dc = CreateCompatibleDC(kNullDC);
    EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
    // The setter returns the mode it replaces, so the first change reports the default. The
    // refused values 0 and 7 return 0 and must leave HALFTONE in place, as the last read confirms.
    EXPECT_EQ(SetStretchBltMode(dc, HALFTONE), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(dc, 0), 0);
    EXPECT_EQ(SetStretchBltMode(dc, 7), 0);
    EXPECT_EQ(GetStretchBltMode(dc), HALFTONE);
    DeleteDC(dc);
}

struct StrideCase {
    LONG width;
    WORD bits;
    // Bytes per row: width times bits, rounded up to a whole number of 32-bit words. For 5 pixels
    // at 24 bits, 120 bits round up to 128, which is 16 bytes.
    LONG stride;
};

class DibSectionStride : public testing::TestWithParam<StrideCase> {};

TEST_P(DibSectionStride, RecordsAndZeroedMemory) {
    const StrideCase c = GetParam();
    // The sign of the height gives the row order. Both signs must yield the same stride, size and
    // positive bmHeight, and just biHeight in the record keeps the sign.
    for (const LONG height : {3, -3}) {
        InfoBlock info = Header(c.width, height, c.bits);
        void* bits = nullptr;
        const HBITMAP bitmap =
            CreateDIBSection(kNullDC, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bitmap, kNullBitmap);
        const auto* bytes = static_cast<const BYTE*>(bits);
        // ASSERT rather than EXPECT, so that a dirty block stops at its first nonzero byte instead
        // of reporting thousands.
        for (LONG i = 0; i < c.stride * 3; ++i) ASSERT_EQ(bytes[i], 0) << i;

        DIBSECTION record;
        ASSERT_EQ(GetObjectA(bitmap, sizeof record, &record), int(sizeof(DIBSECTION)));
        EXPECT_EQ(record.dsBm.bmWidth, c.width);
        EXPECT_EQ(record.dsBm.bmHeight, 3);
        EXPECT_EQ(record.dsBm.bmWidthBytes, c.stride);
        EXPECT_EQ(record.dsBm.bmBitsPixel, c.bits);
        EXPECT_EQ(record.dsBm.bmBits, bits);
        EXPECT_EQ(record.dsBmih.biHeight, height);
        EXPECT_EQ(record.dsBmih.biSizeImage, DWORD(c.stride * 3));

        BITMAP small;
        EXPECT_EQ(GetObjectA(bitmap, sizeof small, &small), int(sizeof(BITMAP)));
        EXPECT_EQ(small.bmWidth, c.width);
        // A buffer one byte short of a BITMAP gets 0, not a truncated record.
        EXPECT_EQ(GetObjectA(bitmap, sizeof small - 1, &small), 0);
        EXPECT_EQ(DeleteObject(bitmap), TRUE);
    }
}

// The widths are chosen around the rounding: 33 pixels at 1 bit just spill into a second word, 3
// at 32 bits need no padding, and 545 at 24 bits take 1635 bytes, padded to 1636.
INSTANTIATE_TEST_SUITE_P(Depths, DibSectionStride,
                         testing::Values(StrideCase{1, 24, 4}, StrideCase{5, 24, 16},
                                         StrideCase{33, 1, 8}, StrideCase{10, 4, 8},
                                         StrideCase{7, 8, 8}, StrideCase{3, 16, 8},
                                         StrideCase{3, 32, 12}, StrideCase{545, 24, 1636}));

TEST(DibSection, RefusesBadHeaders) {
    struct Bad {
        const char* why;
        InfoBlock info;
        UINT usage = DIB_RGB_COLORS;
    };
    std::vector<Bad> cases;
    cases.push_back({"zero width", Header(0, 4, 24)});
    cases.push_back({"zero height", Header(4, 0, 24)});
    cases.push_back({"negative width", Header(-4, 4, 24)});
    // INT32_MIN has no positive counterpart in 32 bits, so its row count cannot be found by
    // negating it.
    cases.push_back({"most negative height", Header(4, INT32_MIN, 24)});
    cases.push_back({"depth 2", Header(4, 4, 2)});
    cases.push_back({"depth 0", Header(4, 4, 0)});
    cases.push_back({"RLE8", Header(4, 4, 8, BI_RLE8)});
    cases.push_back({"bitfields at 24", Header(4, 4, 24, BI_BITFIELDS)});
    // One row is 0x7FFFFFF0 bytes, which still fits in 31 bits; two rows are 0xFFFFFFE0, which do
    // not. The next case has a single row that is already too long.
    cases.push_back({"stride x height over 31 bits", Header(0x7FFFFFF0 / 4, 2, 32)});
    cases.push_back({"width x bits overflows", Header(0x7FFFFFFF, 1, 32)});
    cases.push_back({"usage 2", Header(4, 4, 24), 2});
    Bad planes{"two planes", Header(4, 4, 24)};
    planes.info.header.biPlanes = 2;
    cases.push_back(planes);
    Bad size{"header size 12", Header(4, 4, 24)};
    size.info.header.biSize = 12;
    cases.push_back(size);
    // Red, green and blue masks. 0x7C00 and 0x7E0 share the bit 0x400, and 0x3A0 is 0x3E0 with the
    // bit 0x40 missing.
    const DWORD bad_masks[][3] = {
        {0, 0x3E0, 0x1F},          // empty
        {0x7C00, 0x7E0, 0x1F},     // overlap
        {0x7C00, 0x3A0, 0x1F},     // a gap
        {0x1F0000, 0x3E0, 0x1F},   // past 16 bits
    };
    for (const auto& masks : bad_masks) {
        Bad b{"bad 16-bit masks", Header(4, 4, 16, BI_BITFIELDS)};
        // With BI_BITFIELDS the three masks lie directly behind the header, in the place of the
        // colour table.
        std::memcpy(b.info.colors, masks, sizeof masks);
        cases.push_back(b);
    }
    for (Bad& c : cases) {
        // Starts as a non-null pointer, so finding null afterwards proves that the failed call
        // wrote it.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(kNullDC, c.info.get(), c.usage, &bits, nullptr, 0),
                  kNullBitmap) << c.why;
        EXPECT_EQ(bits, nullptr) << c.why;
    }
    EXPECT_EQ(CreateDIBSection(kNullDC, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0),
              kNullBitmap);
}

TEST(DibSection, ASectionInTheCallersMemoryUsesItAsItIsAndLeavesIt) {
    // 5 x 3 at 24 bits: rows of 16 bytes, 48 in all, at an odd offset.
    std::vector<BYTE> memory(60, 0xAB);
    const SectionBytes lent{memory.data(), memory.size()};
    InfoBlock info = Header(5, 3, 24);
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(kNullDC, info.get(), DIB_RGB_COLORS, &bits, &lent, 11);
    ASSERT_NE(bitmap, kNullBitmap);
    EXPECT_EQ(bits, memory.data() + 11);
    EXPECT_EQ(memory[11], 0xAB);  // not cleared
    BITMAP record{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof record, &record), int(sizeof record));
    EXPECT_EQ(record.bmBits, memory.data() + 11);
    EXPECT_EQ(DeleteObject(bitmap), TRUE);
    // The section covers bytes 11 to 58, so this is the first byte behind it and also the last of
    // the vector.
    EXPECT_EQ(memory[59], 0xAB);  // still ours, untouched

    // Pixels that do not fit after the offset, or no memory, make no section.
    for (const DWORD offset : {13u, 61u, 0xFFFFFFFFu}) {
        // The last offset that fits is 60 - 48 = 12, so 13 fails by one byte. 61 lies past the
        // end, where an unsigned 60 - 61 would wrap, and 0xFFFFFFFF + 48 would wrap to 47 in 32
        // bits.
        EXPECT_EQ(CreateDIBSection(kNullDC, info.get(), DIB_RGB_COLORS, &bits, &lent, offset),
                  kNullBitmap) << offset;
        EXPECT_EQ(bits, nullptr);
    }
    // An empty SectionBytes is refused, unlike a null pointer to one, which makes the section get
    // its own memory.
    const SectionBytes none{};
    EXPECT_EQ(CreateDIBSection(kNullDC, info.get(), DIB_RGB_COLORS, &bits, &none, 0), kNullBitmap);
}

TEST(DibSection, HugeSectionIsLazy) {
    // Nearly 2 GB, never touched: calloc maps it on demand.
    InfoBlock info = Header(16384, 32767, 32);
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(kNullDC, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == kNullBitmap) GTEST_SKIP() << "this machine refuses 2 GB of address space";
    // Reads the first byte of the last row. Rows are 65536 bytes, so the whole section is 65536
    // short of 2^31.
    EXPECT_EQ(static_cast<BYTE*>(bits)[16384LL * 4 * 32766], 0);
    EXPECT_EQ(DeleteObject(bitmap), TRUE);
}

TEST(DibSection, ColourTables) {
    InfoBlock info = Header(8, 1, 4);
    info.header.biClrUsed = 3;
    info.colors[0] = {1, 2, 3, 0};
    info.colors[1] = {4, 5, 6, 0};
    info.colors[2] = {7, 8, 9, 0};
    info.colors[3] = {99, 99, 99, 0};  // past biClrUsed: not part of the table
    const HDC dc = CreateCompatibleDC(kNullDC);
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(dc, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    const HBITMAP stock = SelectObject(dc, bitmap);
    RGBQUAD table[20];
    std::memset(table, 0xAB, sizeof table);
    // A 4-bit section has 16 entries; starting at 1 leaves 15, although 20 were asked for. So
    // table[0] holds entry 1, and table[15] keeps its 0xAB filler.
    ASSERT_EQ(GetDIBColorTable(dc, 1, 20, table), 15u);
    EXPECT_EQ(table[0].rgbBlue, 4);
    EXPECT_EQ(table[1].rgbRed, 9);
    EXPECT_EQ(table[2].rgbBlue, 0);  // entries past the given ones are black
    EXPECT_EQ(table[15].rgbBlue, 0xAB);
    EXPECT_EQ(GetDIBColorTable(dc, 16, 1, table), 0u);
    // The section has to leave the context first, or DeleteObject would refuse it.
    SelectObject(dc, stock);
    DeleteObject(bitmap);

    // DIB_PAL_COLORS: 16-bit indices into the system palette.
    InfoBlock pal = Header(8, 1, 8);
    const WORD indices[] = {0, 19, 13, 500};
    std::memcpy(pal.colors, indices, sizeof indices);
    pal.header.biClrUsed = 4;
    const HBITMAP indexed = CreateDIBSection(dc, pal.get(), DIB_PAL_COLORS, &bits, nullptr, 0);
    SelectObject(dc, indexed);
    ASSERT_EQ(GetDIBColorTable(dc, 0, 4, table), 4u);
    // In blue, green, red order: index 0 is black, 19 white and 13 red, while 500 is out of the
    // palette's range and comes out black.
    const RGBQUAD want[] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}, {0, 0, 0, 0}};
    EXPECT_EQ(std::memcmp(table, want, sizeof want), 0);
    SelectObject(dc, stock);
    DeleteObject(indexed);
    DeleteDC(dc);
}

TEST(GdiObjects, ThreadsMakeAndDropObjectsAtOnce) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // Each thread works only on handles it made itself, so any clash must come from state
        // shared inside the library. A failed ASSERT leaves this lambda alone; the other threads
        // run on.
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i) {
                const HDC dc = CreateCompatibleDC(kNullDC);
                InfoBlock info = Header(3, 3, 24);
                void* bits = nullptr;
                const HBITMAP bitmap =
                    CreateDIBSection(dc, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
                const HBITMAP stock = SelectObject(dc, bitmap);
                ASSERT_NE(stock, kNullBitmap);
                ASSERT_EQ(SelectObject(dc, stock), bitmap);
                ASSERT_EQ(DeleteObject(bitmap), TRUE);
                ASSERT_EQ(DeleteDC(dc), TRUE);
            }
        });
    }
    // Joining is required before the vector goes away: destroying a joinable std::thread
    // terminates the program.
    for (auto& t : threads) t.join();
}

}  // namespace
}  // namespace platform
