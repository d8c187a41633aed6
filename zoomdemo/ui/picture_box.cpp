/*
 * Paints one of two sources: a picture rendered once into image_, or a borrowed grid at shownBits_
 * that is redrawn piece by piece through visible_. The two exclude each other, because SetPicture
 * and ShowBits both go through EmptyPicture before installing their own source. paintEvent and
 * PixelAt test shownBits_ first and fall back to image_. GridSize turns the stored header into a
 * size, which FitVisibleImage uses to size visible_ and DrawBitsPiece uses to address rows.
 */
#include "picture_box.h"

#include <algorithm>
#include <cstring>

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

namespace sorvel {

using namespace platform;

namespace {

QImage ViewOf(const TopDownImage& image) {
    // Wraps the section's memory; RGB32 wants the fourth byte 0xFF, which
    // the drawing calls leave at 0, but painting onto the opaque screen
    // ignores it.
    return QImage(image.Bits(), image.Width(), image.Height(),
                  static_cast<qsizetype>(image.BytesPerLine()), QImage::Format_RGB32);
}

}  // namespace

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    // paintEvent covers every pixel, so Qt need not clear the box first,
    // and a move scrolls what is already on screen.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

PictureBox::~PictureBox() = default;

bool PictureBox::SetSize(int width, int height) {
    // An unchanged size makes resize do nothing, so the repaint is asked for separately.
    resize(width, height);
    update();
    return true;
}

bool PictureBox::SetPicture(std::unique_ptr<Picture> picture) {
    if (picture == nullptr) {
        EmptyPicture();
        return true;
    }
    // The new image is built in a local first, so a failed Make returns while the old contents are
    // still whole. After the swap the local holds only the empty image that EmptyPicture left.
    TopDownImage drawn;
    if (!drawn.Make(picture->Width(), picture->Height())) return false;
    EmptyPicture();
    image_.Swap(drawn);
    picture->Render(image_.hDC(), 0, 0);
    picture_ = std::move(picture);
    SetSize(image_.Width(), image_.Height());
    return true;
}

void PictureBox::EmptyPicture() {
    picture_.reset();
    image_.Release();
    shownBits_ = nullptr;
    visible_.Release();
    update();
}

// Only a drawn picture's pixels are zeroed; a grid's memory belongs to the caller, so it is just
// forgotten. picture_ and image_ stay, and HasPicture() answers as before.
void PictureBox::Cls() {
    if (image_.Bits() != nullptr)
        std::memset(image_.Bits(), 0,
                    static_cast<std::size_t>(image_.BytesPerLine() * image_.Height()));
    shownBits_ = nullptr;
    visible_.Release();
    update();
}

int PictureBox::ShowBits(const void* bits, const BITMAPINFO& header) {
    EmptyPicture();
    // Both must be set before FitVisibleImage and DrawBitsPiece run, since GridSize reads them and
    // gives an empty size while shownBits_ is null.
    shownBits_ = bits;
    shownHeader_ = header;
    // The part in view now, drawn once to learn whether drawing works.
    int lines = 0;
    if (bits != nullptr && FitVisibleImage())
        lines = DrawBitsPiece(QRect(QPoint(0, 0), GridSize()) &
                              QRect(0, 0, visible_.Width(), visible_.Height()));
    if (lines == 0) {
        shownBits_ = nullptr;
        visible_.Release();
    }
    update();
    return lines;
}

QSize PictureBox::GridSize() const {
    if (shownBits_ == nullptr) return {};
    const BITMAPINFOHEADER& h = shownHeader_.bmiHeader;
    // A negative biHeight marks top-down rows. It is widened before the sign changes because the
    // lowest 32-bit value has no positive counterpart, and the result is then capped to fit an
    // int.
    const std::int64_t rows = h.biHeight < 0 ? -std::int64_t{h.biHeight} : h.biHeight;
    return {std::max(h.biWidth, 0), static_cast<int>(std::min<std::int64_t>(rows, INT32_MAX))};
}

// Takes the smaller of the parent's size and the grid's on each axis, but at least 1: a 500 x 300
// parent over a 200 x 1000 grid gives 200 x 300. An image already of that size is reused.
bool PictureBox::FitVisibleImage() {
    const QSize grid = GridSize();
    const QSize view = parentWidget() != nullptr ? parentWidget()->size() : size();
    const int w = std::clamp(view.width(), 1, std::max(grid.width(), 1));
    const int h = std::clamp(view.height(), 1, std::max(grid.height(), 1));
    if (visible_.Width() == w && visible_.Height() == h) return true;
    return visible_.Make(w, h);
}

int PictureBox::DrawBitsPiece(const QRect& piece) {
    const BITMAPINFOHEADER& h = shownHeader_.bmiHeader;
    // SetDIBitsToDevice takes the piece's lower-left corner in the grid's
    // bottom-up rows (its upper-left one in top-down rows).
    const int ySrc = h.biHeight > 0 ? h.biHeight - (piece.top() + piece.height()) : piece.top();
    return SetDIBitsToDevice(visible_.hDC(), 0, 0, static_cast<DWORD>(piece.width()),
                             static_cast<DWORD>(piece.height()), piece.left(), ySrc, 0,
                             static_cast<UINT>(GridSize().height()), shownBits_, &shownHeader_,
                             DIB_RGB_COLORS);
}

std::uint32_t PictureBox::PixelAt(int x, int y) const {
    std::uint32_t pixel = 0;
    if (x < 0 || y < 0) return pixel;
    if (shownBits_ != nullptr) {
        const QSize grid = GridSize();
        if (x >= grid.width() || y >= grid.height()) return pixel;
        // Bottom-up rows store the lowest line first, so y 0 of 100 rows is read from row 99. The
        // offset below counts four bytes a pixel with no row padding, in 64 bits so that large
        // grids do not overflow.
        const int row = shownHeader_.bmiHeader.biHeight > 0 ? grid.height() - 1 - y : y;
        std::memcpy(&pixel,
                    static_cast<const std::uint8_t*>(shownBits_) +
                        (std::int64_t{row} * grid.width() + x) * 4,
                    sizeof pixel);
    } else if (image_.Bits() != nullptr && x < image_.Width() && y < image_.Height()) {
        std::memcpy(&pixel, image_.Bits() + y * image_.BytesPerLine() + std::int64_t{x} * 4,
                    sizeof pixel);
    }
    return pixel;
}

std::int64_t PictureBox::VisibleImageBytes() const {
    return visible_.BytesPerLine() * visible_.Height();
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Starts as the whole exposed region and loses each part that gets painted. What remains is
    // filled black at the end, including any piece that failed to draw, which the opaque-paint
    // attribute requires.
    QRegion black = event->region();
    if (shownBits_ != nullptr && FitVisibleImage()) {
        const QRect grid(QPoint(0, 0), GridSize());
        // Wrapped only after FitVisibleImage, which may replace the memory behind it.
        const QImage view = ViewOf(visible_);
        for (const QRect& exposed : event->region()) {
            const QRect inside = exposed & grid;
            // Pieces of at most the visible image's size (more than one
            // only when the whole box is rendered, as a grab does).
            for (int top = inside.top(); top <= inside.bottom(); top += visible_.Height())
                for (int left = inside.left(); left <= inside.right(); left += visible_.Width()) {
                    const QRect piece(left, top,
                                      std::min(visible_.Width(), inside.right() + 1 - left),
                                      std::min(visible_.Height(), inside.bottom() + 1 - top));
                    if (DrawBitsPiece(piece) == 0) continue;
                    painter.drawImage(piece.topLeft(), view, QRect(QPoint(0, 0), piece.size()));
                    black -= piece;
                }
        }
    } else if (image_.Bits() != nullptr) {
        const QRect drawn = event->rect() & QRect(0, 0, image_.Width(), image_.Height());
        painter.drawImage(drawn.topLeft(), ViewOf(image_), drawn);
        black -= drawn;
    }
    for (const QRect& piece : black) painter.fillRect(piece, Qt::black);
}

}  // namespace sorvel
