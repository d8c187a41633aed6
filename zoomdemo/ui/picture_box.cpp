#include "picture_box.h"

#include <algorithm>
#include <cstring>

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>

namespace sorvel {

using namespace platform;

namespace {

// Rows of a 32-bit section have no padding.
constexpr std::int64_t kBytesPerPixel = 4;

}  // namespace

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    hDC_ = CreateCompatibleDC(kNullDC);
}

PictureBox::~PictureBox() {
    if (hDC_ != kNullDC) {
        if (stockBitmap_ != kNullBitmap) SelectObject(hDC_, stockBitmap_);
        DeleteDC(hDC_);
    }
    if (image_ != kNullBitmap) DeleteObject(image_);
}

bool PictureBox::MakeImage(int width, int height) {
    if (width == imageWidth_ && height == imageHeight_ && image_ != kNullBitmap)
        return true;
    if (hDC_ == kNullDC || width <= 0 || height <= 0) return false;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down, as the screen shows it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP fresh = CreateDIBSection(hDC_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (fresh == kNullBitmap || bits == nullptr) return false;

    auto* freshBits = static_cast<std::uint8_t*>(bits);  // handed out zeroed: black
    if (bits_ != nullptr) {
        const std::int64_t keptRowBytes = std::min(width, imageWidth_) * kBytesPerPixel;
        const int keptRows = std::min(height, imageHeight_);
        for (int y = 0; y < keptRows; ++y)
            std::memcpy(freshBits + y * width * kBytesPerPixel,
                        bits_ + y * imageWidth_ * kBytesPerPixel,
                        static_cast<std::size_t>(keptRowBytes));
    }

    const HBITMAP previous = SelectObject(hDC_, fresh);
    if (previous == kNullBitmap) {
        DeleteObject(fresh);
        return false;
    }
    if (image_ == kNullBitmap) {
        stockBitmap_ = previous;
    } else {
        DeleteObject(image_);
    }
    image_ = fresh;
    bits_ = freshBits;
    imageWidth_ = width;
    imageHeight_ = height;
    return true;
}

bool PictureBox::SetSize(int width, int height) {
    if (!MakeImage(width, height)) return false;
    resize(width, height);
    update();
    return true;
}

bool PictureBox::SetPicture(std::unique_ptr<Picture> picture) {
    if (picture == nullptr) {
        EmptyPicture();
        return true;
    }
    if (!SetSize(picture->Width(), picture->Height())) return false;
    Cls();
    picture->Render(hDC_, 0, 0);
    picture_ = std::move(picture);
    update();
    return true;
}

void PictureBox::EmptyPicture() {
    picture_.reset();
    Cls();
}

void PictureBox::Cls() {
    if (bits_ != nullptr)
        std::memset(bits_, 0,
                    static_cast<std::size_t>(imageWidth_ * kBytesPerPixel * imageHeight_));
    update();
}

std::uint32_t PictureBox::PixelAt(int x, int y) const {
    if (bits_ == nullptr || x < 0 || y < 0 || x >= imageWidth_ || y >= imageHeight_) return 0;
    std::uint32_t pixel;
    std::memcpy(&pixel, bits_ + (std::int64_t{y} * imageWidth_ + x) * kBytesPerPixel,
                sizeof pixel);
    return pixel;
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    if (bits_ != nullptr) {
        // Wraps the section's memory; the fourth byte is ignored by RGB32.
        const QImage image(bits_, imageWidth_, imageHeight_,
                           static_cast<qsizetype>(imageWidth_ * kBytesPerPixel),
                           QImage::Format_RGB32);
        painter.drawImage(dirty.topLeft(), image, dirty);
    }
    const QRegion outside = QRegion(dirty).subtracted(QRect(0, 0, imageWidth_, imageHeight_));
    for (const QRect& piece : outside) painter.fillRect(piece, Qt::black);
}

void PictureBox::resizeEvent(QResizeEvent* event) {
    // A resize from outside (layout code) keeps the image the box's size.
    if (event->size().width() != imageWidth_ || event->size().height() != imageHeight_)
        MakeImage(event->size().width(), event->size().height());
    QWidget::resizeEvent(event);
}

}  // namespace sorvel
