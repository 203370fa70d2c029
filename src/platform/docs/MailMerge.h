#pragma once
// The mail merge of Word templates: every MERGEFIELD takes the value of a
// field of the current record, every DOCVARIABLE field is computed by the
// caller's handler (with the fields nested in its arguments already
// replaced by their results), one copy of the template per record. Other
// fields (PAGE, DATE ...) are left for the word processor.
//
// A field's value is a text or blocks (paragraphs, tables) made in the
// output document. Blocks are spliced where the field stands: the text
// before the field continues the first block's paragraph, the last block's
// paragraph is "open": the text after the field continues it and the
// host paragraph's mark ends it, so inserting a merged template adds no
// empty paragraph.

#include "WordDocument.h"

#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace vesk::docs {

struct FieldValue {
    enum class Kind { Empty, Text, Blocks };
    Kind kind = Kind::Empty;
    QString text;
    QList<QDomElement> blocks; // of the output document

    static FieldValue ofText(const QString& t)
    {
        FieldValue v;
        v.kind = Kind::Text;
        v.text = t;
        return v;
    }
    static FieldValue ofBlocks(const QList<QDomElement>& b)
    {
        FieldValue v;
        v.kind = Kind::Blocks;
        v.blocks = b;
        return v;
    }
};

// The records a template is merged over.
class MergeData {
public:
    virtual ~MergeData();
    virtual int recordCount() const = 0;
    virtual void moveTo(int record) = 0;
    // The value of a field of the current record; nothing when the data
    // has no field of that name.
    virtual std::optional<QVariant> value(const QString& field) const = 0;
};

// Computes DOCVARIABLE fields.
class FieldHandler {
public:
    virtual ~FieldHandler();
    virtual FieldValue documentVariable(const QString& name, const QStringList& arguments) = 0;
};

enum class MergeMode {
    NewPage,    // each record's copy starts a new page
    JoinTables, // copies follow each other; a table that ends a copy takes
                // the rows of the table that starts the next one
};

struct MergeOptions {
    MergeMode mode = MergeMode::NewPage;
    // False: the last paragraph of the result is open (see above).
    bool keepLastParagraph = true;
};

// Copies of the template's body, one per record of data (one copy with
// empty fields when data is null, none for data without records), made in
// out's DOM; pictures of another package are copied into out's.
QList<QDomElement> mergeTemplate(const WordDocument& tmpl, WordDocument& out, MergeData* data, FieldHandler* handler,
                                 const MergeOptions& options);

// Replaces the fields of the main document's body (and its headers and
// footers, merged with the first record, as texts) in place, one copy of
// the body per record: out is the template itself.
void mergeDocument(WordDocument& out, MergeData* data, FieldHandler* handler);

// A merge field's value as text under its switches (\@ date format,
// \# number format, \* case, \b text before, \f text after).
QString mergeFieldText(const QVariant& value, const QStringList& switches);

// The words of a field instruction: blanks separate them, double quotes
// group them (a backslash makes the next character literal).
QStringList splitInstruction(const QString& instruction);

} // namespace vesk::docs
