#pragma once
// The confirmation of a royalty import's unimport: what the import created
// (works, work codes) and whether they go as well.

#include "platform/db/Connection.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace vesk {

class TFAskDeleteImport : public QDialog {
    Q_OBJECT
public:
    // Reads the import's file name and what it created.
    TFAskDeleteImport(db::Connection& connection, int idimport, QWidget* parent = nullptr);

    QLabel* lAsk;
    QCheckBox* swDeleteWorks;
    QCheckBox* swDeleteCodes;
    QPushButton* bUnimport;
    QPushButton* bCancel;
};

} // namespace vesk
