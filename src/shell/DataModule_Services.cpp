/*
 * Lets windows open each other's records without knowing one another: a window registers a
 * function under a key name, and others call it with a key name and a value. Normal and modal
 * openers live in two separate registries, both keyed in lower case, so a registration in one is
 * not seen by the other. Registration has to come before use, since an unknown key does nothing.
 * Fixed tables beside them answer lookup queries and cell styles by exact name. The last part
 * fills the table of rights import filters from the program's folder and the user's.
 */
#include "DataModule_Services.h"

#include "DataModule.h"
#include "ImportFilters.h"
#include "Prompter.h"
#include "Ravav32.h"
#include "Utils.h"

#include <QDir>
#include <QHash>

namespace vesk {

namespace {
// The map is built on first use, so registering works even from the initialisation of another
// file's static objects.
QHash<QString, RecordOpener>& openers()
{
    static QHash<QString, RecordOpener> map;
    return map;
}
QHash<QString, RecordOpener>& modalOpeners()
{
    static QHash<QString, RecordOpener> map;
    return map;
}
} // namespace

// Replaces an opener already registered under the same key. An empty function is stored as such,
// and OpenRecordModal() tests for it before calling.
void RegisterModalRecordOpener(const QString& keyName, RecordOpener opener)
{
    modalOpeners().insert(keyName.toLower(), std::move(opener));
}

// Does nothing for an invalid or NULL value, so an empty field can be passed as it is. An unknown
// key is ignored as well.
void OpenRecordModal(const QString& keyName, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return;
    const auto it = modalOpeners().constFind(keyName.toLower());
    if (it != modalOpeners().constEnd() && *it)
        (*it)(value.toInt());
}

// A later registration replaces the earlier one. An empty function removes the key, after which
// RecordOpenerRegistered() answers false.
void RegisterRecordOpener(const QString& keyName, RecordOpener opener)
{
    if (opener)
        openers().insert(keyName.toLower(), std::move(opener));
    else
        openers().remove(keyName.toLower());
}

bool RecordOpenerRegistered(const QString& keyName)
{
    return openers().contains(keyName.toLower());
}

// The names come back in lower case, not as registered, and in no fixed order because they are
// hash keys.
QStringList RegisteredRecordOpeners()
{
    return openers().keys();
}

// Same rules as OpenRecordModal(), on the other registry. The value is handed over as an int.
void OpenRecordByKey(const QString& keyName, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return;
    const auto it = openers().constFind(keyName.toLower());
    if (it != openers().constEnd() && *it)
        (*it)(value.toInt());
}

// Each query returns two columns named id and nom, whatever the source columns are called, so one
// caller can serve them all. A new entry must keep these aliases. An unknown name gives an empty
// string.
QString GetLookupQuery(const QString& name)
{
    static const QHash<QString, QString> queries{
        {"lu_idgroupe", "SELECT idgroupe AS id,nom FROM groupes ORDER BY nom"},
        {"lu_idcontrat", "SELECT idcontrat AS id,libelle AS nom FROM contrats ORDER BY libelle"},
        {"lu_iddyncondition", "SELECT iddyncondition AS id,name AS nom FROM dynconditions ORDER BY name"},
        {"lu_exa", "SELECT id,nom FROM ExtAD ORDER BY nom"},
        {"lu_idad", "SELECT idad AS id,nom || COALESCE(' (' || codecle || ')','') AS nom  FROM ad ORDER BY nom"},
        {"lu_idgrprub", "SELECT id,nom FROM groupesrubriques ORDER BY nom"},
        {"lu_idtaggrp", "SELECT idtag AS id,name AS nom FROM tags WHERE objecttype='G' ORDER BY name"},
        {"lu_idtagoeu", "SELECT idtag AS id,name AS nom FROM tags WHERE objecttype='W' ORDER BY name"},
        {"lu_idimport",
         "SELECT idimport AS id,idimport||' - '||dt||' - '||nomfic AS nom FROM imports ORDER BY idimport DESC"},
        {"lu_idtp", "SELECT idthirdparty AS id,nom AS nom FROM thirdparty ORDER BY nom"},
        {"lu_idper", "SELECT idperiode AS id,subtitle_lo AS nom FROM periodes ORDER BY subtitle_lo"},
        {"lu_ctrygroup", "SELECT idcountrygroup AS id,name AS nom FROM countrygroups ORDER BY name"},
    };
    return queries.value(name); // exact names: lu_IDAD is not lu_idad
}

// Red sits in the lowest byte and blue in the third, the reverse of the usual RGB order. 4227327
// is 0x4080FF, which gives red 255, green 128 and blue 64.
QColor ColorFromBgr(qint64 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// Returns null for an unknown name, so callers must test the result. The map is built once and
// never changed afterwards, which keeps the returned pointers valid while the program runs.
const CellStyle* FixedStyle(const QString& name)
{
    static const QHash<QString, CellStyle> styles = [] {
        QHash<QString, CellStyle> s;
        // An empty {} argument makes an invalid QColor, meaning that the style sets no colour of
        // its own there.
        auto style = [](QColor bg, QColor text, bool bold = false) {
            CellStyle c;
            c.background = bg;
            c.text = text;
            c.bold = bold;
            return c;
        };
        s.insert("cxsNewVersionAvailable", style({}, Qt::red, true));
        s.insert("cxs_ismember", style(ColorFromBgr(12615808), {}, true));
        s.insert("cxs_notimportant", style(ColorFromBgr(16247513), ColorFromBgr(7039851)));
        s.insert("cxs_Total", style(ColorFromBgr(15783861), {}));
        s.insert("cxs_GroupAd", style({}, ColorFromBgr(6447714)));
        s.insert("cxsBold", style({}, {}, true));
        s.insert("cxsHighlight", style({}, ColorFromBgr(4227327), true));
        s.insert("cxs_BlackBackground", style({}, {}));
        CellStyle disabled = style({}, Qt::gray);
        disabled.italic = true;
        s.insert("cxsDisabled", disabled);
        s.insert("cxs_red", style({}, Qt::red));
        s.insert("cxs_orange", style({}, ColorFromBgr(28908)));
        s.insert("cxsYellowBackground", style(ColorFromBgr(12320767), {}));
        CellStyle deleted;
        deleted.strikeOut = true;
        s.insert("cxsDeleted", deleted);
        CellStyle active = style({}, Qt::blue);
        active.underline = true;
        s.insert("cxsLabelActive", active);
        s.insert("cxs_green", style({}, QColor(0, 128, 0)));
        s.insert("cxs_BoldRed", style({}, Qt::red, true));
        s.insert("cxs_RedBackground", style(Qt::red, Qt::white));
        return s;
    }();
    const auto it = styles.constFind(name);
    return it == styles.constEnd() ? nullptr : &*it;
}

} // namespace vesk

// --- royalty-import filters --------------------------------------------------

namespace vesk {

// Rebuilds the filter list and may be called again at any time. Filters that cannot be read are
// reported one by one through the callback.
void TDM::RefreshRightsFiltersList()
{
    QString userFolder;
    const QString userToken = WorkstationId + QStringLiteral(".userdir");
    // The user's folder is a setting stored per workstation. Without a connection or without that
    // setting the path stays empty, and only the program's folder is given.
    if (PgConnection1.isConnected() && SettingExists(userToken))
        userFolder = QDir(GetSetting(userToken)).filePath(QStringLiteral("Filters"));
    const QList<ImportFilterEntry> entries =
        ListImportFilters(ProgramFile(QStringLiteral("Filters")), userFolder, QStringLiteral("*.veskrightsfilter*"),
                          [](const QString& path, const QString& why) {
                              ShowMessage(path + QStringLiteral(": ") + why, MessageKind::Error);
                          });

    // The columns are defined on the first call only; a later refresh must not add them a second
    // time.
    if (vtFiltres.fieldCount() == 0) {
        vtFiltres.addField(QStringLiteral("Name"), db::FieldType::String, 50);
        vtFiltres.addField(QStringLiteral("Filename"), db::FieldType::String, 100);
        vtFiltres.addField(QStringLiteral("Type"), db::FieldType::String, 3);
        vtFiltres.addField(QStringLiteral("canonicalname"), db::FieldType::String, 200);
        vtFiltres.addField(QStringLiteral("overloaded"), db::FieldType::Boolean);
    }
    vtFiltres.close();
    vtFiltres.open();
    // appendRow() takes its values by position, so they must follow the order of the addField()
    // calls above.
    for (const ImportFilterEntry& e : entries)
        vtFiltres.appendRow({e.name, e.filename, e.type, e.canonicalname, e.overloaded});
    // Appending leaves the cursor away from the start, so it is put back on the first filter.
    vtFiltres.first();
}

} // namespace vesk
