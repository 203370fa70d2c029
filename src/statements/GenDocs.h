#pragma once
// The document generator: fills a DOCX template for one object of the
// database (a work, a group, a tag, a quote, an invoice) from its context
// in gendocs.xml, computes the template's DOCVARIABLE fields (nested
// templates over nested contexts, fields of the open contexts, pictures,
// QR codes, arithmetic, amounts in words, variables ...), and writes the
// result as DOCX or PDF; it also joins generated PDF files. It keeps a log
// of what it did with counters of warnings and errors. The window of the
// generator shows that log and the result; everything here runs without it.

#include "platform/core/Failure.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/docs/MailMerge.h"
#include "platform/docs/RtfReader.h"
#include "platform/docs/WordDocument.h"

#include <QDomDocument>
#include <QHash>
#include <QObject>
#include <QStack>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

namespace vesk {

// One open context: its name and its query.
struct TActiveDataset {
    QString name;
    std::unique_ptr<db::Query> q;
};

// The open contexts, outermost first; removing an entry frees it.
class TActiveDatasetList {
public:
    int Add(std::unique_ptr<TActiveDataset> d);
    TActiveDataset* GetItem(int i) const { return m_items.at(size_t(i)).get(); }
    void Delete(int i) { m_items.erase(m_items.begin() + i); }
    int Count() const { return int(m_items.size()); }

private:
    std::vector<std::unique_ptr<TActiveDataset>> m_items;
};

// A context's rows as the data of a merge: fields of its current record.
class DataSetMerge final : public docs::MergeData {
public:
    explicit DataSetMerge(db::DataSet& ds) : m_ds(ds) {}
    int recordCount() const override { return m_ds.rowCount(); }
    void moveTo(int r) override { m_ds.moveTo(r); }
    std::optional<QVariant> value(const QString& field) const override
    {
        const int i = m_ds.fieldIndex(field);
        if (i < 0)
            return std::nullopt;
        return m_ds.value(i);
    }

private:
    db::DataSet& m_ds;
};

// One document of a run: template, output file, context and object.
struct GenDocsJob {
    QString modele;
    QString filename;
    QString context;
    int objectid = 0;
};

class TGenDocs : public QObject, private docs::FieldHandler {
    Q_OBJECT
public:
    // programFolder: where gendocs.xml is read (with or without a trailing
    // separator).
    TGenDocs(db::Connection& conn, const QString& programFolder, QObject* parent = nullptr);
    ~TGenDocs() override;

    // Fills the template for the object of the context and writes the file
    // in fileformat ("DOCX" or "PDF"); returns Afilename. Raises for another
    // format, a missing gendocs.xml, or a context whose query cannot be set
    // up; every other failure is an error line of the log.
    QString Generate(const QString& modele, const QString& Afilename, const QString& Context, const QString& fileformat,
                     int objectid, bool AlwaysOverwrite);
    // The same for several documents: each merged in turn, the PDF files
    // then converted by one start of the converter. The log and counters
    // cover the whole run.
    QStringList GenerateAll(const QList<GenDocsJob>& jobs, const QString& fileformat, bool AlwaysOverwrite);
    // One document per job (their file names are not used) joined into
    // output, in order: PDF only (DOCX gets the message of
    // AssembleDocuments). The files of the parts are temporary and go when
    // the assembly ends, also when it fails.
    void GenerateAssembled(const QList<GenDocsJob>& jobs, const QString& fileformat, const QString& output,
                           bool AlwaysOverwrite);
    // Joins the files, in order, into output ("PDF"); "DOCX" is refused
    // with a message and writes nothing.
    void AssembleDocuments(const QString& fileformat, const QString& output, const QStringList& files);

    // "# ### ##0.00" with "." as decimal point, rounded to digits (0..20)
    // decimals, ties to even.
    static QString FormatNumberEN(double value, int digits);

    void Log(const QString& text);
    void LogWarning(const QString& text);
    void LogError(const QString& text);
    void ResetCounters();

    int nbWarnings = 0;
    int nbErrors = 0;
    // The log of the last generation.
    QStringList messages() const { return m_messages; }
    // The merged document of the last generation (as written for DOCX,
    // before conversion for PDF).
    const docs::WordDocument& document() const { return m_doc; }
    docs::WordDocument& document() { return m_doc; }
    QString Filename;
    // The document information of PDF files: title (the caller's caption,
    // none when empty), author, creator.
    QString PdfTitle;
    QString PdfAuthor = QStringLiteral("Vesk");
    QString PdfCreator = QStringLiteral("Vesk");

    QHash<QString, QString> Vars; // keys in lower case; kept for the generator's life
    TActiveDatasetList adsl;
    QStack<QString> DirStack;

    // Context functions (exposed for the tests of the contexts).
    bool OpenContext(int& index, const QString& mode, const QString& context, const QString& filter,
                     const QString& distinctFields, const QString& unique, const QStringList& conditions,
                     const QList<int>& ids);
    // Loads gendocs.xml (raises when the file is missing).
    void LoadDefinitions();
    const QDomDocument& XML() const { return m_xml; }

Q_SIGNALS:
    // After each log line: the window shows the counters and lets pending
    // events run.
    void countersChanged(int warnings, int errors);
    void logLine(const QString& line);

private:
    docs::FieldValue documentVariable(const QString& name, const QStringList& arguments) override;
    docs::FieldValue dispatch(const QString& function, const QStringList& args, QString& step);
    docs::FieldValue contextFunction(const QString& function, const QStringList& args, QString& step);
    docs::FieldValue champ(const QStringList& args, QString& step);
    docs::FieldValue FieldToValue(db::DataSet& ds, int field, int digits, bool english, bool altformat);
    docs::FieldValue rtfValue(const QList<docs::RtfParagraph>& paragraphs, bool altformat);
    bool FindFile(QString& name, QString& step);
    docs::FieldValue image(const QStringList& args, QString& step);
    docs::FieldValue qrcode(const QStringList& args);
    docs::FieldValue eval(const QStringList& args);
    docs::FieldValue floatenlettres(const QStringList& args);
    docs::FieldValue logFunction(const QStringList& args);
    void SetupQuery(const QString& name, const QString& mode, const QString& filter, const QString& distinctFields,
                    const QString& unique, const QStringList& conditions, QStringList& paramNames, QString& sql,
                    QHash<QString, QString>& macros, QList<std::pair<QString, QString>>& filterValues, int& filterCount,
                    QString& uniqueExpr);
    QDomElement findTable(const QString& name) const;
    bool SaveResult(const QString& file, const QString& fileformat, bool AlwaysOverwrite, const QString& pdfDir,
                    QStringList& toConvert);
    void mergeOne(const GenDocsJob& job);
    void note(const QString& line);

    db::Connection& m_conn;
    QString m_programFolder;
    QDomDocument m_xml;
    docs::WordDocument m_doc;
    QStringList m_messages;
};

// The French list of the "|"-separated items: a, b et c.
QString VirgulesEt(const QString& s);
// Two-decimal truncation, and the rounding of the cent that the documents
// of the publisher use.
double EvalArrondis(double x);
double EvalArrondisTriche(double x);
// Decimal numbers with + - * / ^, parentheses, arrondis() and
// arrondistriche(); raises Failure with the evaluator's message.
double EvalExpression(const QString& expression);

} // namespace vesk
