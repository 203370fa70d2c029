#pragma once
// The small modal windows several subsystems share: the one-line prompt,
// the date prompt, the amount prompt, the file chooser and the window of
// the duplicate merge.

#include "zelMerge.h"

#include "platform/db/Query.h"

#include <QDialog>

class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vesk {

namespace grid {
class DataGrid;
}

// The text typed; empty when cancelled (an empty text confirmed is the same).
QString AskText(const QString& caption, const QString& prompt, const QString& defaultText);

class TFAskDate : public QDialog {
    Q_OBJECT
public:
    explicit TFAskDate(QWidget* parent = nullptr);
    QLabel* l1;
    QDateEdit* EDate;
    QPushButton* bValidate;
};

class TFAskCounterValue : public QDialog {
    Q_OBJECT
public:
    explicit TFAskCounterValue(QWidget* parent = nullptr);
    QLabel* l1;
    QDoubleSpinBox* EMontant;
    QLineEdit* EDevise;
    QPushButton* bValidate;
};

class TFChooseFile : public QDialog {
    Q_OBJECT
public:
    explicit TFChooseFile(QWidget* parent = nullptr);
    QLabel* Label1;
    QLineEdit* EFileName;
    QPushButton* BOk;
    // Opens the file dialog; a cancelled dialog leaves the name as it is.
    void cxButtonEdit1PropertiesButtonClick();
};

class TFMerge : public QDialog {
    Q_OBJECT
public:
    explicit TFMerge(db::Connection& connection, QWidget* parent = nullptr);
    QLabel* l1;
    grid::DataGrid* VMerge;
    db::Query qMerge;
    QPushButton* bMerge;
    QPushButton* bCancel;
};

// Shows the candidates; on "Fusionner" merges the others into the focused
// one. True when the merge was committed.
bool MergeDuplicates(db::Connection& connection, const QString& caption, const QString& message, const QString& idList,
                     const MergeStatements& sql, const MergeCallback& callback);

} // namespace vesk
