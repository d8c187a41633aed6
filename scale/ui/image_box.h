// A picture box with a persistent image: the shown picture is drawn into the
// image once, and every repaint copies the exposed part of that memory to
// the screen without converting or copying the whole picture.
#pragma once

#include <QImage>
#include <QWidget>

#include "persistent_image.h"

namespace scale::ui {

class ImageBox : public QWidget {
    Q_OBJECT
public:
    explicit ImageBox(QWidget* parent = nullptr);

    // Sizes the box and gives it a new, black image of the same size. The
    // box keeps its new size even when the image cannot be had; it then
    // shows its background.
    bool SetImageSize(int width, int height);
    PersistentImage& Image() { return image_; }
    // A view of the image's pixels (no copy); null when there is none.
    QImage View() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PersistentImage image_;
};

}  // namespace scale::ui
