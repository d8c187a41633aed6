// The keys of a focused viewport: the arrows scroll it a line, PageUp and
// PageDown a page up or down (with Shift: left or right), Home and End to
// the top and the bottom.
#pragma once

class QKeyEvent;
class QScrollBar;

namespace forms {

// Moves the bars for `key`. `lineStep` is one line in scroll values of each
// bar; a page is the bar's page step. True when the key is one of the
// viewport's keys (even when a disabled bar could not move).
bool ScrollViewportByKey(const QKeyEvent& key, QScrollBar* horizontal, QScrollBar* vertical,
                         int horizontalLine, int verticalLine);

}  // namespace forms
