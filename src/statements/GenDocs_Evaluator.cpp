// DOCVARIABLE fields: the common rules, the context functions doc,
// distinct, count and select, the field function champ, field values and
// the search of template files.
#include "GenDocs.h"
#include "DocFilter.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace vesk {

namespace {

// Accepts digits alone, so "12" passes while "-5", "1.5" and the empty string do not.
// contextFunction uses it to tell further ids from the other options.
bool isWholeNumber(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (!c.isDigit())
            return false;
    return true;
}

// Writes the shortest digits that read back as the same double, in the default locale and without
// thousands separators: 1234.5 gives "1234,5" in French.
QString localNumber(double d)
{
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(d, 'f', QLocale::FloatingPointShortest);
}

} // namespace

// Entry point for one field: the function is the part of name before the first space. An exception
// is logged with the function, its arguments and the last step reached, then thrown again for the
// caller to handle.
docs::FieldValue TGenDocs::documentVariable(const QString& name, const QStringList& arguments)
{
    // Declared outside the try block and passed by reference, so the handler can still read how
    // far the function got.
    QString step = QStringLiteral("0");
    const QString function = name.section(u' ', 0, 0);
    try {
        return dispatch(function, arguments, step);
    } catch (const std::exception& e) {
        Log(QStringLiteral("CalcDocVar EXCEPTION !!! : %1\r\nstep=%2 var=%3 Args=%4")
                .arg(FailureText(e), step, function, arguments.join(QStringLiteral(", "))));
        throw;
    }
}

// Function names are compared case-sensitively. Too few arguments are logged and give a default
// FieldValue, while an unknown function puts a visible text in the document instead of throwing.
docs::FieldValue TGenDocs::dispatch(const QString& function, const QStringList& args, QString& step)
{
    if (function == u"doc" || function == u"count" || function == u"distinct" || function == u"select")
        return contextFunction(function, args, step);
    if (function == u"champ")
        return champ(args, step);
    if (function == u"image")
        return image(args, step);
    if (function == u"qrcode")
        return qrcode(args);
    if (function == u"eval")
        return eval(args);
    if (function == u"set") {
        if (args.size() < 2) {
            LogError(QStringLiteral("DOCVARIABLE set: pas assez d'arguments"));
            return {};
        }
        // Keys are lower-cased here and in get, so Nom and nom are the same variable. The
        // remaining arguments are joined with spaces: Nom, Jean, Paul stores "Jean Paul" under
        // nom. The field itself prints as empty text.
        const QString key = args.first().toLower();
        const QString value = args.mid(1).join(u' ');
        Log(QStringLiteral("DOCVARIABLE set: %1 -> %2 ").arg(key, value));
        Vars.insert(key, value);
        return docs::FieldValue::ofText({});
    }
    if (function == u"get") {
        if (args.isEmpty()) {
            LogError(QStringLiteral("DOCVARIABLE get: pas assez d'arguments"));
            return {};
        }
        const QString key = args.first().toLower();
        // An unset variable is logged and prints as empty text, so the generation goes on.
        if (!Vars.contains(key)) {
            LogError(QStringLiteral("DOCVARIABLE get: unknown variable %1").arg(key));
            return docs::FieldValue::ofText({});
        }
        Log(QStringLiteral("DOCVARIABLE get: %1 -> %2 ").arg(key, Vars.value(key)));
        return docs::FieldValue::ofText(Vars.value(key));
    }
    if (function == u"floatenlettres")
        return floatenlettres(args);
    if (function == u"newpage") {
        Log(QStringLiteral("DOCVARIABLE newpage"));
        return docs::FieldValue::ofBlocks({m_doc.makePageBreakParagraph()});
    }
    if (function == u"virgules_et") {
        if (args.isEmpty()) {
            LogError(QStringLiteral("DOCVARIABLE virgules_et: pas assez d'arguments"));
            return {};
        }
        return docs::FieldValue::ofText(VirgulesEt(args.first()));
    }
    if (function == u"match") {
        if (args.size() < 2) {
            LogError(QStringLiteral("DOCVARIABLE match: pas assez d'arguments (chaîne_où_chercher,motif_regex)"));
            return {};
        }
        // The first argument is the text and the second the pattern, which may match anywhere in
        // it and in either case. An invalid pattern throws instead of counting as False.
        const QRegularExpression re(args.at(1), QRegularExpression::CaseInsensitiveOption);
        if (!re.isValid())
            throw Failure(QStringLiteral("match: %1").arg(re.errorString()));
        return docs::FieldValue::ofText(re.match(args.at(0)).hasMatch() ? QStringLiteral("True")
                                                                        : QStringLiteral("False"));
    }
    if (function == u"comment")
        return docs::FieldValue::ofText({});
    if (function == u"log")
        return logFunction(args);
    return docs::FieldValue::ofText(QStringLiteral("Fonction inconnue %1 (%2)").arg(function, args.value(0)));
}

// Common path of doc, distinct, count and select. It finds the template if one is needed, reads
// the options, opens the context on adsl, produces the value and removes the context again. The
// first argument is a template path for doc and distinct and a field name for select; then come
// the context, the id and the options in free order.
docs::FieldValue TGenDocs::contextFunction(const QString& function, const QStringList& args, QString& step)
{
    if (args.size() < 3) {
        LogError(QStringLiteral("DOCVARIABLE doc: pas assez d'arguments"));
        return {};
    }
    const bool withTemplate = function == u"doc" || function == u"distinct";
    QString path;
    if (withTemplate) {
        path = args.at(0);
        path.replace(u'\\', u'/');
        // Backslashes are turned first so that the last path part can be isolated. "lettres/bail"
        // becomes "lettres/bail.docx", while a last part that already has a dot is left as
        // written.
        if (!path.section(u'/', -1).contains(u'.'))
            path += QStringLiteral(".docx");
        const QString asWritten = path;
        if (!FindFile(path, step))
            return docs::FieldValue::ofText(QStringLiteral("Fichier ") + asWritten + QStringLiteral(" non trouvé"));
    }
    step = QStringLiteral("1");
    QString context = args.at(1);
    // findTable compares names exactly, so a context written with slashes is brought to the colon
    // form before the lookup.
    context.replace(u'/', u':');
    bool ok = false;
    // An id that is not a number becomes 0 and the context is still opened.
    int id = args.at(2).toInt(&ok);
    if (!ok)
        id = 0;
    QString filter, distinct, unique;
    QStringList conditions;
    bool killLastLine = false, virgulesEt = false;
    // These stand for ids not given and are bound as they are if the table declares a second or
    // third parameter.
    int id2 = -1, id3 = -1;
    bool secondSet = false;
    for (qsizetype i = 3; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // Of the options, only FILTER= is accepted in any case. Taking everything after the first
        // equals sign keeps the ones inside the filter: filter=(ville='Lyon') yields
        // (ville='Lyon'). An argument that fits no branch is ignored.
        if (a.toUpper().startsWith(QStringLiteral("FILTER=")))
            filter = a.section(u'=', 1).trimmed();
        else if (a.startsWith(QStringLiteral("distinct=")))
            distinct = a.section(u'=', 1).trimmed();
        else if (a.startsWith(u':'))
            conditions << a;
        else if (a == u"killlastline")
            killLastLine = true;
        else if (a == u"virgules_et")
            virgulesEt = true;
        else if (a.startsWith(QStringLiteral("unique=")))
            unique = a.section(u'=', 1).trimmed();
        else if (isWholeNumber(a)) {
            // The first extra number is the second id and any later one the third: after the id
            // 12, the arguments 34 and 56 open the context with 12, 34, 56.
            if (!secondSet) {
                id2 = a.toInt();
                secondSet = true;
            } else
                id3 = a.toInt();
        }
    }
    // Must come before OpenContext, which only receives the converted filter. The warning logs
    // both forms so that the template can be brought up to date.
    if (DocFilter::IsLegacyShareChainFilter(context, filter)) {
        const QString converted = DocFilter::ConvertLegacyShareChainFilter(filter, [&](const QString& why) {
            LogError(QStringLiteral("DOCVARIABLE doc: \"%1\" %2 : %3").arg(path, context, why));
        });
        LogWarning(QStringLiteral("    Filtre \"old school\" : %1 -> %2").arg(filter, converted));
        filter = converted;
    }

    // Also the result when something below throws: the handler logs the exception and does not
    // pass it on, so the field prints as empty text.
    docs::FieldValue value = docs::FieldValue::ofText({});
    int index = -1;
    bool opened = false;
    try {
        docs::WordDocument nested;
        if (withTemplate) {
            Log(QStringLiteral("Loading ") + path);
            nested = docs::WordDocument::load(path);
            Log(QStringLiteral("Fields found :"));
        }
        Log(QStringLiteral("DOCVARIABLE %1: \"%2\" %3 id=%4 filter=%5 distinct=%6")
                .arg(function, path, context)
                .arg(id)
                .arg(filter, distinct));
        opened = OpenContext(index, function, context, filter, distinct, unique, conditions, {id, id2, id3});
        if (!opened)
            LogError(QStringLiteral("Contexte inconnu: %1").arg(context));
        // Null for an unknown context. For doc and distinct the merge still runs, then without
        // data, as it does when the query did not open; count and select throw instead.
        db::Query* q = opened ? adsl.GetItem(index)->q.get() : nullptr;
        if (function == u"count") {
            if (!q || !q->isActive() || q->fieldIndex("count__count") < 0)
                throw Failure(QStringLiteral("Field 'count__count' not found"));
            q->first();
            // The count goes through the same formatting as other fields, with no decimals asked
            // for.
            value = FieldToValue(*q, q->fieldIndex("count__count"), 0, false, false);
            Log(QStringLiteral("  count: %1").arg(q->value("count__count").toLongLong()));
        } else if (function == u"select") {
            if (!q || !q->isActive())
                throw Failure(QStringLiteral("Field '%1' not found").arg(args.at(0)));
            const int f = q->fieldNo(args.at(0));
            QStringList values;
            // Starts at the current record and reads to the last one; max keeps the start at row 0
            // when recNo is negative. The bar between values is the separator that VirgulesEt
            // splits on, so A|B|C becomes "A, B et C" when asked for.
            for (int r = std::max(0, q->recNo()); r < q->rowCount(); ++r)
                values << q->valueAt(r, f).toString();
            QString text = values.join(u'|');
            if (virgulesEt)
                text = VirgulesEt(text);
            value = docs::FieldValue::ofText(text);
            Log(QStringLiteral("  select: %1 -> %2").arg(args.at(0), text));
        } else {
            // FindFile starts from the folder of the path on top of this stack, so relative names
            // inside the template are resolved from the template's own folder. The push must be
            // undone on both ways out of the merge.
            DirStack.push(path);
            std::unique_ptr<docs::MergeData> data;
            if (q && q->isActive())
                data = std::make_unique<DataSetMerge>(*q);
            QList<QDomElement> blocks;
            try {
                blocks = docs::mergeTemplate(nested, m_doc, data.get(), this, {docs::MergeMode::JoinTables, false});
            } catch (...) {
                // Without this pop a failed merge would leave its folder on the stack, and later
                // relative names would be searched from there.
                DirStack.pop();
                throw;
            }
            if (killLastLine) {
                // The marker needs a paragraph to sit in, so an empty one is added when the result
                // has no blocks or ends with something else, such as a table.
                if (blocks.isEmpty() || !docs::wml::isParagraph(blocks.last()))
                    blocks << m_doc.xml().createElement(QStringLiteral("w:p"));
                QDomElement last = blocks.last();
                last.appendChild(docs::wml::makeRun(m_doc.xml(), {}, QStringLiteral("&&RemoveMe&&")));
            }
            DirStack.pop();
            value = docs::FieldValue::ofBlocks(blocks);
        }
    } catch (const std::exception& e) {
        LogError(QStringLiteral("EXCEPTION: ") + FailureText(e));
    }
    // Placed after the handler so that the context goes away whether or not the merge failed;
    // otherwise champ would go on finding its fields.
    if (opened)
        adsl.Delete(index);
    return value;
}

// Searches the open contexts from the innermost to the outermost and takes the first active one
// that has the field. A field of an inner context therefore hides one of the same name further
// out.
docs::FieldValue TGenDocs::champ(const QStringList& args, QString& step)
{
    if (args.isEmpty()) {
        LogError(QStringLiteral("DOCVARIABLE champ: pas assez d'arguments"));
        return {};
    }
    bool english = false, altformat = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        english = english || args.at(i).startsWith(QStringLiteral("english"));
        altformat = altformat || args.at(i).startsWith(QStringLiteral("altformat"));
    }
    step = QStringLiteral("1");
    for (int i = adsl.Count() - 1; i >= 0; --i) {
        db::Query& q = *adsl.GetItem(i)->q;
        if (!q.isActive())
            continue;
        const int f = q.fieldIndex(args.first());
        if (f < 0)
            continue;
        // Two decimals unless the same context has an nbdigits column, which is read from its
        // current row. FieldToValue uses the number only for the English format.
        int digits = 2;
        const int nd = q.fieldIndex("nbdigits");
        if (nd >= 0) {
            digits = q.value(nd).toInt();
            // documentVariable logs this exception with its step and throws it on.
            if (digits < 0 || digits > 255)
                throw std::range_error("nbdigits out of range");
        }
        return FieldToValue(q, f, digits, english, altformat);
    }
    step = QStringLiteral("2");
    // The miss is both logged and written into the document, where a reader of the result will see
    // it.
    LogError(QStringLiteral("  DOCVARIABLE champ ") + args.first() + QStringLiteral(" NON TROUVÉ !"));
    return docs::FieldValue::ofText(QStringLiteral("ERREUR: DOCVARIABLE champ ") + args.first()
                                    + QStringLiteral(" NON TROUVÉ !"));
}

// Formats the current row's value according to the column type; a null is empty text whatever the
// type. digits counts only with english, and altformat only for RTF content.
docs::FieldValue TGenDocs::FieldToValue(db::DataSet& ds, int field, int digits, bool english, bool altformat)
{
    const QVariant v = ds.value(field);
    if (v.isNull())
        return docs::FieldValue::ofText({});
    switch (ds.field(field).type) {
    case db::FieldType::String: {
        const QString s = v.toString();
        // A text column may hold RTF, recognised by its content. In any other text each double
        // quote becomes two apostrophes: 3" prints as 3''.
        if (docs::isRtf(s))
            return rtfValue(docs::readRtf(s), altformat);
        QString t = s;
        t.replace(u'"', QStringLiteral("''"));
        return docs::FieldValue::ofText(t);
    }
    case db::FieldType::Float:
    case db::FieldType::Numeric:
        // The two forms differ in more than the separator: the English one follows digits, the
        // local one drops trailing zeros, so 12.50 prints as "12,5" in French.
        if (english)
            return docs::FieldValue::ofText(FormatNumberEN(v.toDouble(), digits));
        return docs::FieldValue::ofText(localNumber(v.toDouble()));
    case db::FieldType::Bytes: return rtfValue(docs::readRtf(v.toByteArray()), altformat);
    case db::FieldType::Boolean:
        return docs::FieldValue::ofText(v.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
    // Dates use a fixed day/month/year pattern, whatever the locale.
    case db::FieldType::Date: return docs::FieldValue::ofText(v.toDate().toString(QStringLiteral("dd/MM/yyyy")));
    case db::FieldType::DateTime:
        return docs::FieldValue::ofText(v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    default: return docs::FieldValue::ofText(v.toString());
    }
}

// An RTF text keeps its bold, italics, underline and paragraphs; matching
// the destination's formatting it is its text alone, in the field's format.
docs::FieldValue TGenDocs::rtfValue(const QList<docs::RtfParagraph>& paragraphs, bool altformat)
{
    if (paragraphs.isEmpty())
        return docs::FieldValue::ofText({});
    if (altformat)
        return docs::FieldValue::ofText(docs::rtfPlainText(paragraphs));
    // The paragraphs are created in the output document's own DOM, since that is where they will
    // be inserted.
    return docs::FieldValue::ofBlocks(docs::rtfToParagraphs(m_doc.xml(), paragraphs));
}

// Looks for the file in its starting folder, then in each parent up to the root. name is replaced
// by the path found only on success, and step is extended from the caller's value so that the log
// shows where a failure happened.
bool TGenDocs::FindFile(QString& name, QString& step)
{
    const QString entry = step;
    step = entry + QStringLiteral(".FF.0");
    const QFileInfo written(name);
    const QString filePart = written.fileName();
    // Keeps the trailing slash: "img/logo.jpg" splits into "img/" and "logo.jpg".
    QString folderPart = name.left(name.size() - filePart.size());
    step = entry + QStringLiteral(".FF.2");
    // The folder of the template being merged, or the current directory when no template is on the
    // stack.
    QDir dir(DirStack.isEmpty() ? QDir::currentPath() : QFileInfo(DirStack.top()).absolutePath());
    if (!folderPart.isEmpty()) {
        step = entry + QStringLiteral(".FF.3");
        const QString target = QDir::isAbsolutePath(folderPart) ? folderPart : dir.filePath(folderPart);
        // A folder written in the name must exist. It is not looked for higher up, and its absence
        // throws instead of returning false.
        if (!QFileInfo(target).isDir())
            throw Failure(QStringLiteral("Dossier introuvable : %1").arg(target));
        // Resolving the ".." parts first makes each cdUp a real step up: /a/b/../c is climbed as
        // /a/c, then /a.
        dir = QDir(QDir::cleanPath(target));
    }
    step = entry + QStringLiteral(".FF.4");
    for (;;) {
        // Only the file name is tried on the way up. For "img/logo.jpg" under /modeles, the search
        // goes through /modeles/img, /modeles and then the root.
        if (QFileInfo(dir.filePath(filePart)).isFile()) {
            name = dir.filePath(filePart);
            return true;
        }
        const QString before = dir.absolutePath();
        // At the root cdUp fails or leaves the path unchanged, and either one ends the loop.
        if (!dir.cdUp() || dir.absolutePath() == before)
            return false;
    }
}

} // namespace vesk
