#pragma once
// "Analyse des oeuvres par période et par provenance": a period and an
// optional group of works, and the report.

#include <QWidget>

class QComboBox;
class QPushButton;

namespace vesk {

namespace db {
class Connection;
}
class TfrmUtilPeriodSelector;

class TFAnalyseSegmentation : public QWidget {
    Q_OBJECT
public:
    explicit TFAnalyseSegmentation(db::Connection& connection, QWidget* parent = nullptr);

    TfrmUtilPeriodSelector* periode;
    QComboBox* cbGroupe; // blank first: every work
    QPushButton* bCalculer;

private:
    db::Connection& m_conn;
};

} // namespace vesk
