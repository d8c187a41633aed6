/*
 * Stands in for the window's dialogs and turns fixtures, surfaces and images into values a test
 * can compare. FakeDialogs answers from the front of a queue and records what it was asked, so a
 * test queues answers first and reads the records afterwards. A fixture goes from Gradient through
 * BmpBytes and WriteFile to disk. Both PictureOf overloads bring pixels back as top-down 0xRRGGBB,
 * so a result compares with its fixture by plain equality.
 */
#include "window_harness.h"

#include <cstdio>

#include <QCursor>
#include <QFile>
#include <QImage>
#include <QTest>

void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace scale::ui::testing {

std::optional<QString> FakeDialogs::getOpenFileName(QWidget*, const CommonDialog& dialog) {
    openShown.push_back({dialog});
    // An empty queue and a queued nullopt both cancel, but only the latter is used up: with
    // {nullopt, a.bmp} the first showing cancels and the second returns a.bmp.
    if (openAnswers.empty() || !openAnswers.front()) {
        if (!openAnswers.empty()) openAnswers.pop_front();
        return std::nullopt;
    }
    const QString answer = *openAnswers.front();
    openAnswers.pop_front();
    return answer;
}

std::optional<QString> FakeDialogs::getSaveFileName(QWidget*, const CommonDialog& dialog) {
    saveShown.push_back({dialog});
    if (saveAnswers.empty() || !saveAnswers.front()) {
        if (!saveAnswers.empty()) saveAnswers.pop_front();
        return std::nullopt;
    }
    const QString answer = *saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
}

void FakeDialogs::showError(QWidget* owner, const QString& title, const QString& text,
                            const QString& detail) {
    // The cursor is sampled during the call, before the window can restore it; owner is
    // dereferenced and must not be null.
    messages.push_back({title, text, detail, owner->cursor().shape() == Qt::WaitCursor});
}

QStringList FakeDialogs::MessageTexts() const {
    QStringList texts;
    for (const Message& m : messages) texts << m.text;
    return texts;
}

Picture Gradient(int width, int height) {
    Picture p{width, height, {}};
    // Pixel (1, 0) gets red 37, green 7 and blue 6, that is 0x250706; the masks wrap larger sums
    // to one byte.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.rgb.push_back(std::uint32_t((x * 37 + y * 11) & 0xFF) << 16 |
                            std::uint32_t((y * 53 + 7) & 0xFF) << 8 |
                            std::uint32_t((x * 5 + y * 3 + 1) & 0xFF));
    return p;
}

void PrintTo(const Picture& picture, std::ostream* os) {
    *os << picture.width << " x " << picture.height;
    if (picture.width > 16 || picture.height > 16) return;
    // A space, six digits and the terminator fill the eight bytes exactly.
    char cell[8];
    for (int y = 0; y < picture.height; ++y) {
        *os << "\n ";
        for (int x = 0; x < picture.width; ++x) {
            std::snprintf(cell, sizeof cell, " %06X", unsigned(picture.At(x, y)));
            *os << cell;
        }
    }
}

namespace {
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Lowest byte first: 54 goes out as 36 00 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
}  // namespace

std::vector<std::uint8_t> BmpBytes(const Picture& picture) {
    // Rows are padded to a multiple of four bytes: width 5 needs 15 and takes 16.
    const std::uint32_t stride = (std::uint32_t(picture.width) * 3 + 3) & ~3u;
    const std::uint32_t imageSize = stride * std::uint32_t(picture.height);
    std::vector<std::uint8_t> out{'B', 'M'};
    Put32(out, 54 + imageSize);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, std::uint32_t(picture.width));
    Put32(out, std::uint32_t(picture.height));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, imageSize);
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    // The bottom row goes first, and each pixel as blue, green, red.
    for (int row = picture.height - 1; row >= 0; --row) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t c = picture.At(x, row);
            out.push_back(std::uint8_t(c));
            out.push_back(std::uint8_t(c >> 8));
            out.push_back(std::uint8_t(c >> 16));
        }
        for (std::uint32_t pad = std::uint32_t(picture.width) * 3; pad < stride; ++pad)
            out.push_back(0);
    }
    return out;
}

void WriteFile(const QString& path, const std::vector<std::uint8_t>& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

std::vector<std::uint8_t> ReadFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened and an empty one both give an empty vector.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = file.readAll();
    return {all.begin(), all.end()};
}

Picture PictureOf(const ClsDIB& surface) {
    Picture p{surface.Width(), surface.Height(), {}};
    for (int y = 0; y < p.height; ++y) {
        // Picture row 0 is the last row in memory; WidthBytes steps over the padding too.
        const std::uint8_t* row =
            surface.DataPtr() + std::size_t(p.height - 1 - y) * surface.WidthBytes();
        for (int x = 0; x < p.width; ++x)
            p.rgb.push_back(std::uint32_t(row[3 * x + 2]) << 16 |
                            std::uint32_t(row[3 * x + 1]) << 8 | row[3 * x]);
    }
    return p;
}

Picture PictureOf(const QImage& image) {
    Picture p{image.width(), image.height(), {}};
    // The mask drops alpha, which Picture has no place for.
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) p.rgb.push_back(image.pixel(x, y) & 0xFFFFFF);
    return p;
}

std::vector<std::uint8_t> BytesOf(const ClsDIB& surface) {
    if (surface.DataPtr() == nullptr) return {};
    return {surface.DataPtr(), surface.DataPtr() + surface.DataSize()};
}

bool ResizeAndWait(QWidget& window, int width, int height) {
    window.resize(width, height);
    // The new size may arrive through later events, so they are processed for up to two seconds;
    // false means it never came.
    return QTest::qWaitFor([&] { return window.size() == QSize(width, height); }, 2000);
}

}  // namespace scale::ui::testing
