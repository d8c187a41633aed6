#include "image_box.h"

#include <QPaintEvent>
#include <QPainter>

namespace scale::ui {

ImageBox::ImageBox(QWidget* parent) : QWidget(parent) {
    // paintEvent covers every pixel, so Qt need not clear the box first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool ImageBox::SetImageSize(int width, int height) {
    resize(width, height);
    const bool made = image_.Resize(width, height);
    update();
    return made;
}

QImage ImageBox::View() const {
    if (image_.Bits() == nullptr) return {};
    return QImage(image_.Bits(), image_.Width(), image_.Height(),
                  image_.BytesPerLine(), QImage::Format_RGB32);
}

void ImageBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QImage view = View();
    if (view.isNull()) {
        // Before the first picture, and when an image cannot be had.
        painter.fillRect(event->rect(), palette().window());
        return;
    }
    // Whole pixels of the picture per logical pixel: no smoothing, so a
    // scale factor of 2 shows sharp 2 x 2 device pixels.
    const QRect exposed = event->rect() & view.rect();
    painter.drawImage(exposed.topLeft(), view, exposed);
}

}  // namespace scale::ui
