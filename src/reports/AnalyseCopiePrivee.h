#pragma once
// "Analyse de la copie privée": a range of distributions of origin typed
// as text and whether every right shows, and the report.

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vesk {

namespace db {
class Connection;
}

class TFAnalyseCopiePrivee : public QWidget {
    Q_OBJECT
public:
    explicit TFAnalyseCopiePrivee(db::Connection& connection, QWidget* parent = nullptr);

    QLineEdit* EDu; // each read as a whole number, 0 when it is not one
    QLineEdit* EAu;
    QCheckBox* cbVoirTout; // "Voir tous les droits"
    QPushButton* bAnalyser;

private:
    db::Connection& m_conn;
};

} // namespace vesk
