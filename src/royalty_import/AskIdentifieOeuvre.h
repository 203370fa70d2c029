#pragma once
// "Identification de l'oeuvre": the dialog in which the user says which
// work an unmatched royalty line is: picks it among the catalogue (the
// focus lands on the title nearest the line's), creates it from the line,
// skips the line or stops the pass. It is the asker of one pass of the
// identification (WorkIdentification).

#include "royalty_import/WorkIdentification.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace vesk {

class TFAskIdentifieOeuvre : public QDialog, public royalty::WorkAsker {
    Q_OBJECT
public:
    explicit TFAskIdentifieOeuvre(db::Connection& c, QWidget* parent = nullptr);
    ~TFAskIdentifieOeuvre() override;

    // Shows the line and waits for the user's answer.
    royalty::AskAnswer ask(royalty::WorkIdentification& identification, const royalty::LineToIdentify& line) override;

    // The works of the catalogue, or only the members of a group (>= 1).
    void OpenWorks(int idgroupe);
    // Focuses the first work in title order whose title best matches the
    // beginning of the text (prefixes of 1 to 29 characters, case ignored)
    // and puts it in the middle of the visible rows.
    void FocusNearestTitle(const QString& title);
    int focusedWork() const;
    void ShowLineField(const QString& key);

    int idimport = -1;
    int idoeuchosen = -1;

    QLineEdit *eTitle, *eAuthors, *eCodeType, *eCode, *eAmount, *eShares;
    QTableWidget* vWorks;     // idoeu, cocv, titrelong, cotage
    QTableWidget* vCopyright; // the focused work's share chain
    QTableWidget* vGroupes;   // the focused work's groups
    QTableWidget* vInfos;     // values of the line: caption, value
    QPushButton *cxButton1, *BCreerOeuvre, *bCreateAndModifyWork, *bSkip, *cxButton2, *bOpenWork;

    // How the dialog closed.
    enum Outcome { Ok, Skip, Cancel };

private:
    void focusedWorkChanged();
    void createWork(bool thenModify);
    void done(int r) override;

    db::Connection& m_c;
    royalty::WorkIdentification* m_ident = nullptr;
    QString m_title;
    int m_group = -2;
    Outcome m_outcome = Cancel;
};

} // namespace vesk
