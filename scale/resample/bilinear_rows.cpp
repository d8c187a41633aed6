// Method 2 from row buffers: the buffered walk (bilinear_rows.h) and the
// baseline kernel, portable C++.
#include <cstring>
#include <vector>

#include "band_kernels.h"
#include "bilinear_rows.h"

namespace scale {
namespace {

// Copies the pixel at each offset of `offsets` into consecutive pixels of
// `out`, 4 bytes a move where the row allows reading one byte past a pixel.
void GatherPixels(const std::uint8_t* row, bool may_read_past, const std::int32_t* offsets,
                  std::size_t count, std::uint8_t* out) {
    if (may_read_past) {
        for (std::size_t k = 0; k < count; ++k) std::memcpy(out + 3 * k, row + offsets[k], 4);
    } else {
        for (std::size_t k = 0; k < count; ++k) std::memcpy(out + 3 * k, row + offsets[k], 3);
    }
}

void DownByDivider(const BilinearMethod::RowTables& t, const std::uint8_t* r0,
                   const std::uint8_t* r1, std::uint32_t w0, std::uint32_t w1, std::uint8_t* out,
                   std::size_t n) {
    WeighPairsFrom(0, r0, r1, w0, w1, t.DivY, out, n);
}

void AcrossByDivider(const BilinearMethod::RowTables& t, const std::uint8_t* left,
                     const std::uint8_t* right, std::uint8_t* out, std::size_t n) {
    WeighPairsByByteFrom(0, left, right, t.LeftWeight.data(), t.RightWeight.data(), t.DivX, out, n);
}

constexpr BufferedSteps kPortableSteps = {DownByDivider, DownByDivider, AcrossByDivider};

}  // namespace

void BufferedRows(const BilinearMethod& method, std::int32_t y0, std::int32_t y1,
                  const BufferedSteps& steps) {
    const ScaleFrame& f = method.Frame();
    const BilinearMethod::RowTables& t = method.Tables();
    const std::size_t width = std::size_t(f.Dst.width);
    const std::size_t row_bytes = std::size_t(f.Dst.PixelBytes());
    const std::size_t src_row_bytes = std::size_t(f.Src.PixelBytes());
    const std::uint8_t* const src_end = f.SrcEnd();

    // One byte more than a row: the last 4-byte move writes past it. The
    // vertical buffer is read up to 3 bytes past its last pixel, zeros.
    std::vector<std::uint8_t> left(row_bytes + 1), right(row_bytes + 1);
    std::vector<std::uint8_t> vert(t.GatherFirst ? 0 : src_row_bytes + 4);
    std::vector<std::uint8_t> gathered(t.GatherFirst ? 4 * (row_bytes + 1) : 0);

    for (std::int32_t i = y0; i < y1; ++i) {
        const auto [sy, row0, row1, ry0, ry] = SourceRowsOf(f, i);

        if (t.GatherFirst) {
            std::uint8_t* a0 = gathered.data();
            std::uint8_t* b0 = a0 + row_bytes + 1;
            std::uint8_t* a1 = b0 + row_bytes + 1;
            std::uint8_t* b1 = a1 + row_bytes + 1;
            const bool past0 = row0 + src_row_bytes < src_end;
            const bool past1 = row1 + src_row_bytes < src_end;
            GatherPixels(row0, past0, t.Left.data(), width, a0);
            GatherPixels(row0, past0, t.Right.data(), width, b0);
            GatherPixels(row1, past1, t.Left.data(), width, a1);
            GatherPixels(row1, past1, t.Right.data(), width, b1);
            steps.down_gathered(t, a0, a1, ry0, ry, left.data(), row_bytes);
            steps.down_gathered(t, b0, b1, ry0, ry, right.data(), row_bytes);
        } else {
            steps.down_rows(t, row0, row1, ry0, ry, vert.data(), src_row_bytes);
            GatherPixels(vert.data(), true, t.Left.data(), width, left.data());
            GatherPixels(vert.data(), true, t.Right.data(), width, right.data());
        }
        steps.across(t, left.data(), right.data(), f.Dst.Row(i), row_bytes);
    }
}

void BilinearRowsBaseline(const BilinearMethod& method, std::int32_t y0, std::int32_t y1) {
    BufferedRows(method, y0, y1, kPortableSteps);
}

}  // namespace scale
