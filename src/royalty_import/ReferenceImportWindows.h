#pragma once
// The windows of the small reference imports: SACEM category codes, the
// iNumerica check, Tessaro's orders and code links. One window of each at a
// time, each freed when closed; the work itself is in ReferenceImports.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vesk {

// A file name with its browse button.
class FileBox : public QWidget {
    Q_OBJECT
public:
    FileBox(const QString& filter, const QString& title, QWidget* parent = nullptr);
    QLineEdit* edit;
    QPushButton* browse;
    QString fileName() const;

private:
    QString m_filter, m_title;
};

class TFImportCodesRubriques : public QWidget {
    Q_OBJECT
public:
    explicit TFImportCodesRubriques(QWidget* parent = nullptr);
    FileBox* eFile;
    QPushButton* bImport;
    void Import();
};

class TFINumericaImport : public QWidget {
    Q_OBJECT
public:
    explicit TFINumericaImport(QWidget* parent = nullptr);
    FileBox* eFile;
    QPushButton* bImport;
    QPlainTextEdit* mLog;
    QProgressBar* pbProgress;
    void Import();
};

class TFImportOrdresTessaro : public QWidget {
    Q_OBJECT
public:
    explicit TFImportOrdresTessaro(QWidget* parent = nullptr);
    FileBox *eOrders, *eLinks;
    QPushButton *bImportOrders, *bImportLinks;
    QLabel* lStatus;
    QPlainTextEdit* mMessages;
    void ImportOrders();
    void ImportLinks();

protected:
    void closeEvent(QCloseEvent* event) override;
};

// Registers the three windows under their class names.
void RegisterReferenceImports();

} // namespace vesk
