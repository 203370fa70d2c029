#pragma once
// The configuration window: a navigation bar of its pages, the page shown,
// and "Annuler" and "Ok". OK posts every page in order and closes, stopping
// at the first post refused (the window stays open); Cancel cancels every
// page and closes; every close asks each page about its pending edits.

#include <QWidget>

#include <functional>
#include <vector>

class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace vesk {

namespace db {
class Connection;
}
class ConfigurationPage;
class TfrmConfigPeriodes;

// What the pages need of the program beside the connection.
struct ConfigurationServices {
    std::function<void()> periodsChanged; // re-reads the shared list of periods
};

class TFConfiguration : public QWidget {
    Q_OBJECT
public:
    TFConfiguration(db::Connection& connection, ConfigurationServices services, QWidget* parent = nullptr);

    // Shows the page of a navigation entry, as a click on it does.
    void ShowPage(const QString& entry);
    QWidget* currentPage() const;

    void BOkClick();
    void BAnnulerClick();

    QTreeWidget* NB;
    QStackedWidget* PC;
    QPushButton* BOk;
    QPushButton* BAnnuler;
    TfrmConfigPeriodes* frmConfigPeriodes;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void NBLinkClick(QTreeWidgetItem* item);
    void addPage(QTreeWidgetItem* group, const QString& entry, QWidget* page, ConfigurationPage* protocol);

    // In the order in which OK posts, Cancel cancels and a close asks.
    std::vector<ConfigurationPage*> m_pages;
    QWidget* m_shown = nullptr;
};

} // namespace vesk
