#include "image_box.h"

#include <algorithm>

#include <QPaintEvent>
#include <QPainter>

namespace scale::ui {

namespace {

// The part of the picture the parent (the clip area) can show at once.
QSize VisibleSize(const QWidget& box, const ClsDIB& picture) {
    const QWidget* clip = box.parentWidget();
    const QSize view = clip != nullptr ? clip->size() : box.size();
    return {std::clamp(view.width(), 1, std::max(picture.Width(), 1)),
            std::clamp(view.height(), 1, std::max(picture.Height(), 1))};
}

}  // namespace

ImageBox::ImageBox(QWidget* parent) : QWidget(parent) {
    // paintEvent covers every pixel, so Qt need not clear the box first,
    // and a move scrolls what is already on screen.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool ImageBox::Show(const ClsDIB* picture) {
    picture_ = picture;
    if (picture == nullptr || picture->DataPtr() == nullptr) {
        visible_.Release();
        update();
        return true;
    }
    resize(picture->Width(), picture->Height());
    update();
    return FitVisibleImage();
}

std::int64_t ImageBox::VisibleImageBytes() const {
    return std::int64_t{visible_.BytesPerLine()} * visible_.Height();
}

bool ImageBox::FitVisibleImage() {
    const QSize wanted = VisibleSize(*this, *picture_);
    if (visible_.Width() == wanted.width() && visible_.Height() == wanted.height()) return true;
    return visible_.Resize(wanted.width(), wanted.height());
}

void ImageBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const bool drawable =
        picture_ != nullptr && picture_->DataPtr() != nullptr && FitVisibleImage();
    for (const QRect& exposed : event->region()) {
        if (!drawable) {
            // Before the first picture, and when nothing can be drawn.
            painter.fillRect(exposed, palette().window());
            continue;
        }
        const QRect inside = exposed & rect();
        // Pieces of at most the visible-area image's size, row by row (more
        // than one only when the whole box is rendered, as a grab does).
        for (int top = inside.top(); top <= inside.bottom(); top += visible_.Height())
            for (int left = inside.left(); left <= inside.right(); left += visible_.Width())
                PaintPiece(painter, QRect(left, top,
                                          std::min(visible_.Width(), inside.right() + 1 - left),
                                          std::min(visible_.Height(), inside.bottom() + 1 - top)));
    }
}

void ImageBox::PaintPiece(QPainter& painter, const QRect& piece) {
    // PutTo takes the piece's lower-left corner in the picture's bottom-up
    // rows and lands its top-left corner at (0, 0) of the image.
    const std::int32_t ySrc = picture_->Height() - (piece.top() + piece.height());
    if (!picture_->PutTo(visible_.hDC(), 0, 0, piece.width(), piece.height(), piece.left(),
                         ySrc)) {
        painter.fillRect(piece, palette().window());
        return;
    }
    visible_.MakeOpaque(piece.width(), piece.height());
    const QImage view(visible_.Bits(), visible_.Width(), visible_.Height(),
                      visible_.BytesPerLine(), QImage::Format_RGB32);
    painter.drawImage(piece.topLeft(), view, QRect(QPoint(0, 0), piece.size()));
}

}  // namespace scale::ui
