#pragma once
// Qt aligns a label's plain text, and a line or text edit's text, caret and hint, by the text's own
// direction: English or an empty field stays left in a right-to-left layout. This makes "leading"
// and "trailing" name the edges of the widget's layout direction instead, as the kit's painted text
// does.

class QWidget;

namespace app {

// For a QLabel, QLineEdit or QPlainTextEdit: keeps its leading or trailing alignment at that edge of
// its layout direction, also when the direction changes later. Centred, justified and absolute
// alignments are left as they are. Call it again after setting another alignment.
void alignByLayout(QWidget* w);

}  // namespace app
