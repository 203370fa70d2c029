#pragma once
// The print of the list of films, filtered by marker.

#include "platform/db/MemTable.h"
#include "platform/report/Prepared.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vesk {
namespace db {
class Connection;
}

class TFPListFilm : public QWidget {
    Q_OBJECT
public:
    explicit TFPListFilm(db::Connection& connection, QWidget* parent = nullptr);

    QLineEdit *EMarquagePris, *EMarquageDelaisse;
    QCheckBox* CBVisualiserOeuvres;
    QPushButton* BVisualiser;
    db::MemTable tFilms;

    report::PreparedReport Prepare();

private:
    db::Connection& m_conn;
};

} // namespace vesk
