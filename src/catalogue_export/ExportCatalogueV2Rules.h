#pragma once
// The older export wizard's run: the works chosen by company, holder,
// group, tag and creation dates, every ticked format's writer fed side by
// side in one walk over the works with their stored chains, and the
// validation that records the exports and writes their files in one
// transaction.

#include "catalogexport_files.h"
#include "lib_catalogexports.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace vesk {
namespace db {
class Connection;
}

// The wizard's own texts, apart from the export window's of the same names.
namespace wizard {
VESK_DECLARE_RESOURCESTRING(Err_EmptyTitle);
VESK_DECLARE_RESOURCESTRING(Err_NoCreatorControlled);
VESK_DECLARE_RESOURCESTRING(Err_WorkHasNoOriginalPublisher);
VESK_DECLARE_RESOURCESTRING(Err_WorkHasNoAgreement);
} // namespace wizard

enum class WizardSelection { All, Company, Group, Tag, Holder };
enum class WizardRecipient { None, OtherPublishers, SeveralPROs, OnePRO };

struct WizardChoices {
    // formats ticked
    bool tsul = false, catalogShipment = false, generic = false, cwr21 = false, cwr22 = false, chrono = false,
         boem = false;
    // works
    WizardSelection selection = WizardSelection::Group;
    int idsociete = 0, idgroupe = 0, idtag = 0;
    QString holderName; // the beginning of the holder's name
    QDate createdFrom{2000, 1, 1}, createdTo{2099, 12, 31};
    bool sortByTitle = true;
    bool honorDoNotExport = true;
    int wantedTisN = -1; // the country group of "Territory"
    QString file;        // "Fichier à créer"
    QString label;       // "Libellé pour l'export"
    // format options
    int tsulOption = 3;
    QString catalogShipmentSender;
    QString genericTemplate; // full path
    int cwrCompany = 0;      // idsociete of the registering company
    QString receiver = QStringLiteral("000");
    QString cwrFolder;
    WizardRecipient recipient = WizardRecipient::None;
    bool localShares = false;
    bool includeSE = false;
};

// The receiver code for a recipient type and, for one society, its key.
QString WizardReceiver(WizardRecipient type, int idsprd);

class CatalogueExportWizardRun {
public:
    CatalogueExportWizardRun(db::Connection& connection, TReportCallback report);
    ~CatalogueExportWizardRun();
    CatalogueExportWizardRun(const CatalogueExportWizardRun&) = delete;
    CatalogueExportWizardRun& operator=(const CatalogueExportWizardRun&) = delete;

    // The chosen works in the run's table; their keys in the run's order.
    QList<int> BuildWorkList(const WizardChoices& choices);
    // Creates the writers and feeds them every work; nothing is saved or
    // recorded yet. A writer that declines its file name is left out.
    void RunExports(const WizardChoices& choices);
    // Records every writer's export with the works of the run, and writes
    // its file, in one transaction; a failure rolls everything back and
    // removes the files written.
    void ValidateExports(const QString& label);

    bool Interrupt = false;
    TOverwriteQuestion askOverwrite;
    std::function<void(int pass, int passes, int done, int total, const QString& title)> progress;
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    QString ProgramVersion;

    const std::vector<std::unique_ptr<AbstractExporter>>& Writers() const { return m_writers; }
    const QList<int>& Works() const { return m_works; }
    int NbErrors = 0, NbWarnings = 0;

private:
    void Report(const TWork& work, const QString& message);

    db::Connection& m_c;
    TReportCallback m_report;
    QString m_workList;
    std::vector<std::unique_ptr<AbstractExporter>> m_writers;
    QList<int> m_works;
};

} // namespace vesk
