#include "compact_controls.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace scale::ui {

namespace {

constexpr int kMaxShrinkPixels = 2;
constexpr int kArrowWidth = 14;
// QLineEdit keeps 2 pixels between its frame and the text on either side;
// a number box keeps 1, so that the text never touches the frame.
constexpr int kLineEditInnerMargin = 2;
constexpr int kNumberBoxTextGap = 1;

int WidestAdvance(const QFont& font, const QStringList& texts) {
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& text : texts) widest = std::max(widest, metrics.horizontalAdvance(text));
    return widest;
}

// Shrinks `font` one pixel at a time until the texts fit in `room`.
QFont ShrunkToFit(QFont font, const QStringList& texts, int room) {
    const int start = QFontInfo(font).pixelSize();
    for (int size = start; size >= start - kMaxShrinkPixels; --size) {
        font.setPixelSize(size);
        if (WidestAdvance(font, texts) <= room) break;
    }
    return font;
}

// The arrow of a drop-down list in a narrow strip at the right.
class NarrowArrowStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                         SubControl part, const QWidget* widget) const override {
        if (control == CC_ComboBox) {
            const QRect r = option->rect;
            if (part == SC_ComboBoxArrow)
                return {r.right() - kArrowWidth + 1, r.top(), kArrowWidth, r.height()};
            if (part == SC_ComboBoxEditField)
                return {r.left() + 3, r.top() + 2, r.width() - kArrowWidth - 4, r.height() - 4};
        }
        return QProxyStyle::subControlRect(control, option, part, widget);
    }
};

}  // namespace

void FitNumberBox(QLineEdit* box, const QStringList& widestTexts) {
    const int margin = kNumberBoxTextGap - kLineEditInnerMargin;
    box->setTextMargins(margin, 0, margin, 0);
    // The frame is as wide as the style draws it: 1 pixel in Fusion, 2 in
    // the Windows style.
    const int frame =
        box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box) : 0;
    const int room = box->width() - 2 * frame - 2 * kNumberBoxTextGap;
    box->setFont(ShrunkToFit(box->font(), widestTexts, room));
}

void FitDropDownList(QComboBox* list) {
    auto* style = new NarrowArrowStyle(list->style()->name());
    style->setParent(list);
    list->setStyle(style);

    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.rect = QRect(QPoint(), list->size());
    const int room =
        style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list)
            .width();
    const QFont normal = list->font();
    list->setFont(ShrunkToFit(normal, items, room));
    list->view()->setFont(normal);
    list->view()->setMinimumWidth(WidestAdvance(normal, items) + 16);
}

}  // namespace scale::ui
