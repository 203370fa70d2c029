#pragma once
// The modal dialog "Options du filtre": one row per option of a loaded
// importer, written into the options on Ok.

#include <QDialog>

class QSettings;
class QTableWidget;
class QPushButton;

namespace vesk {

class TImporter;

class TFAskImporterOptions : public QDialog {
    Q_OBJECT
public:
    // `storage` keeps the window's placement (under "AskImporterOptions/");
    // none keeps nothing.
    TFAskImporterOptions(QWidget* AOwner, TImporter* AImp, QSettings* storage = nullptr);
    ~TFAskImporterOptions() override;

    QTableWidget* vgOptions = nullptr;
    QPushButton* BOk = nullptr;

    // The caption and hint of an option row in the interface language.
    static QString Caption(const QString& name, const QString& desc, const QString& descEn, bool english);
    static QString Hint(const QString& hint, const QString& hintEn, bool english);

private:
    void accept() override;
    TImporter* Imp;
    QSettings* m_storage;
};

} // namespace vesk
