// A focus mark for a widget whose style draws none (a viewport, a frame):
// a ring in the highlight colour along the inside of the widget's edge,
// shown while the widget has the keyboard focus. It covers only the ring,
// so nothing under it repaints when the content inside scrolls.
#pragma once

#include <QWidget>

namespace forms {

class FocusRing : public QWidget {
    Q_OBJECT
public:
    // Marks `target`, as a child of it laid over its other children.
    explicit FocusRing(QWidget* target, int thickness = 2);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Fit();

    QWidget* target_;
    int thickness_;
};

}  // namespace forms
