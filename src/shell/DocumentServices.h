#pragma once
// Documents from templates, for the windows that offer them (the work
// sheet, the group list, the quote and invoice list): the templates of a
// kind of object, the names and folders of the files, and the generator,
// which the documents subsystem registers at start.

#include <QChar>
#include <QList>
#include <QString>

#include <functional>

namespace vesk::db {
class Connection;
}

namespace vesk {

// A row of documenttemplates.
struct DocumentTemplate {
    int id = 0;
    QString name;
    QString path;       // the .docx template
    QString prefix;     // null read as empty
    QString fileFormat; // "DOCX" or "PDF"
    QString objectType; // W works, G groups, T tags, D quotes, F invoices
    bool assemble = false;
};
// The templates of a kind of object, by name.
QList<DocumentTemplate> DocumentTemplatesOf(db::Connection& c, const QString& objectType);
// Raises db::Error when there is no such template.
DocumentTemplate DocumentTemplateById(db::Connection& c, int id);

// A document's file name: the object's letter and id or number ("G12",
// "F2024-0003"), "_" and the prefix when there is one, "_" and the name
// part, ".docx" or ".pdf" by the format (nothing for another one), made
// safe for the file system.
QString DocumentFileName(const QString& object, const QString& prefix, const QString& namePart,
                         const QString& fileFormat);
// The folder of documents: the configured one, else the folder the program
// started in; with a trailing separator.
QString DocumentsFolderOf(const QString& configured, const QString& startFolder);
// The same from the running program's configuration (path_documents) and
// start folder; in the windows' shell (vesk_shell), which holds the data
// module.
QString DocumentsFolder();
// A company's folder of quotes or invoices: "%year%" and "%annee%" (any
// case) become the current year, the last level is made when missing (a
// failure is ignored); with a trailing separator.
QString CompanyDocumentsFolder(const QString& folder);

// One document to generate.
struct DocumentJob {
    QString templatePath;
    QString fileName; // unused when the run is assembled
    QString context;  // "oeuvre", "groupe", "tag", "devis", "facture"
    int objectId = 0;
};

struct DocumentRequest {
    QString fileFormat; // the template's: "DOCX" or "PDF"
    QList<DocumentJob> jobs;
    bool alwaysOverwrite = false;
    // Not empty: the jobs' documents are joined, in order, into this file.
    QString assembleInto;
    // The generator window stays on its result (a single document); else
    // it closes at the end of the run, unless the run had errors.
    bool keepOpen = true;
    // Shown as the window's title and given to PDF documents as theirs.
    QString caption;
};

using DocumentGenerator = std::function<void(const DocumentRequest&)>;
void RegisterDocumentGenerator(DocumentGenerator generator);
bool DocumentGeneratorRegistered();
// Runs the registered generator; raises Failure when none is.
void GenerateDocuments(const DocumentRequest& request);

} // namespace vesk
