#pragma once
// A modal prompt for several lines of text: a label above, the memo filling
// the window, "Annuler" and "Ok". The caller sets the caption and the label
// and reads the lines.
#include <QDialog>

class QLabel;
class QPushButton;
class QPlainTextEdit;

namespace vesk {

class TFAskMemo : public QDialog {
    Q_OBJECT
public:
    explicit TFAskMemo(QWidget* parent = nullptr);

    QLabel* l1;
    QPlainTextEdit* m1;
    QPushButton* bOk;
    QPushButton* bCancel;

    // The memo's lines as it holds them: an empty last line counts.
    QStringList Lines() const;
};

} // namespace vesk
