#pragma once
// "Exports spécifiques CSDEM": the complete list of the works and one list
// per rights holder, written to a folder.

#include <QWidget>

class QPushButton;

namespace vesk {

namespace db {
class Connection;
}

class TFExtractionsCsdem : public QWidget {
    Q_OBJECT
public:
    // `folder` is where the workbooks go (made when missing).
    TFExtractionsCsdem(db::Connection& connection, QString folder, QWidget* parent = nullptr);

    QPushButton* bListeComplete;   // "Exporter la liste complète"
    QPushButton* bListeParEditeur; // "Exporter une liste par éditeur"

private:
    db::Connection& m_conn;
    QString m_folder;
};

} // namespace vesk
