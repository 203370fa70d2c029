#pragma once
// "Oeuvres présentes dans des films": a group, a range of distributions
// and whether each work's films show, and the report.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

namespace vesk {

namespace db {
class Connection;
}

class TFPrepareOeuFilms : public QWidget {
    Q_OBJECT
public:
    explicit TFPrepareOeuFilms(db::Connection& connection, QWidget* parent = nullptr);

    QComboBox* cbGroupe; // every group by name, the first chosen
    QSpinBox* EDu;
    QSpinBox* EAu;
    QCheckBox* cbDetailFilms; // "Voir le détail par film"
    QPushButton* bDemarrer;

private:
    db::Connection& m_conn;
};

} // namespace vesk
