// A picture box that shows a surface without a copy of it. The box is the
// picture's size and is scrolled by moving it inside its parent, the clip
// area, so Qt asks it to repaint only what a move uncovers. Each repaint
// draws the exposed part of the picture with PutTo into a small off-screen
// image, at most the size of the clip area, and paints from that image's
// memory: showing a picture costs the visible area, whatever its size.
#pragma once

#include <cstdint>

#include <QImage>
#include <QWidget>

#include "persistent_image.h"
#include "scale/surface.h"

namespace scale::ui {

class ImageBox : public QWidget {
    Q_OBJECT
public:
    explicit ImageBox(QWidget* parent = nullptr);

    // Sizes the box to `picture` and shows it from now on; nullptr shows
    // nothing. The surface is borrowed: it must outlive its showing, and a
    // surface freed meanwhile shows the background. False when the
    // off-screen image for the visible area cannot be had; the box then
    // shows its background.
    bool Show(const ClsDIB* picture);

    // Bytes of the off-screen image: what showing the picture costs.
    std::int64_t VisibleImageBytes() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The visible-area image at the size the clip area shows now; false
    // when it cannot be had.
    bool FitVisibleImage();
    // Draws one piece of the picture (box coordinates, within the image's
    // size) through the visible-area image.
    void PaintPiece(class QPainter& painter, const QRect& piece);

    const ClsDIB* picture_ = nullptr;
    PersistentImage visible_;
};

}  // namespace scale::ui
