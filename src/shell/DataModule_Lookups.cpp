// The shared lookups of the data module and the services built on them:
// the language switch, the group list, dynamic groups, groups from a
// selection, SACEM section names and the user styles.
#include "DataModule.h"

#include "FailureMessage.h"
#include "Prompter.h"
#include "Ravav32.h"
#include "WaitCursor.h"

#include "platform/db/Transaction.h"
#include "platform/i18n/ResourceString.h"
#include "platform/i18n/Translations.h"

#include <QSet>

namespace vesk {

VESK_RESOURCESTRING(DataModule, text_listegroupes_AllGroups, "Tous les groupes");
VESK_RESOURCESTRING(DataModule, text_listegroupes_notag, "Groupes sans tag associé");
VESK_RESOURCESTRING(DataModule, text_listegroupes_last10, "10 derniers groupes créés");

namespace {
// Labels of a period by quarters: "2022T3", or "2022T3-2023T2" when its ends
// fall in two quarters; `q` is "T" or "Q".
QString quarterLabel(const char* q)
{
    // The names ymin, qmin, ymax and qmax come from the lateral subquery `q` in the period query
    // of OpenLookups, so the expression works only there. The single arg() call fills every %1.
    return QStringLiteral("CASE WHEN q.ymin = q.ymax AND q.qmin = q.qmax THEN q.ymin || '%1' || q.qmin "
                          "ELSE q.ymin || '%1' || q.qmin || '-' || q.ymax || '%1' || q.qmax END")
        .arg(QString::fromLatin1(q));
}

// Shared by both halves of the group list: %1 takes the two tag columns, %2 the source of groups,
// %3 extra joins. Works are counted in a grouped subquery, so joining several tags to a group does
// not inflate nboe.
const char* const GroupListPart =
    "SELECT g.idgroupe, g.nom, g.tags, tg.nom AS grouptype, COALESCE(g.dynamiccondition,'') AS dynamiccondition, "
    "COALESCE(g.dynamiccondition,'') <> '' AS isauto, COALESCE(n.nboe,0) AS nboe, "
    "c.libelle || COALESCE(' - ' || c.codezp, '') || ' [' || c.etage || ']' AS nomcontrat, g.idcontrat, %1 "
    "FROM %2 g LEFT JOIN typesgroupes tg ON tg.idtypegroupe = g.idtypegroupe "
    "LEFT JOIN (SELECT idgroupe, count(*) AS nboe FROM oegroupes GROUP BY idgroupe) n ON n.idgroupe = g.idgroupe "
    "LEFT JOIN contrats c ON c.idcontrat = g.idcontrat %3";
} // namespace

// Gives the lookups their SQL, then opens them in two ways: the four that depend on the language
// through plsController1LanguageChanged, the others in the loop at the end. qluAdRoy gets only its
// text here and is opened by RefreshLookupAD.
void TDM::OpenLookups()
{
    // `&nom` is a macro because a column name cannot be a bound parameter. nom_fr and nom_en are
    // fetched whatever the language.
    qLuTerritoires.setSql(QStringLiteral("SELECT idterritoire, tisn, smallcode, &nom AS nom, longcode, nom AS nom_fr, "
                                         "nom_en FROM territoires WHERE NOT isobsolete ORDER BY &nom"));
    // NULLIF turns an empty translation into NULL, so a right without a usable translation shows
    // its code.
    qTypesOfRights.setSql(QStringLiteral(
        "SELECT t.idtypeofright, t.code, COALESCE(NULLIF(tr.translation, ''), t.code)::varchar(50) AS name "
        "FROM typesofrights t LEFT JOIN translations tr ON tr.context = 'TypeOfRights_Royalties_Long' "
        "AND tr.language = :lang AND tr.token = t.code ORDER BY t.idtypeofright"));
    qTypesContrats.setSql(
        QStringLiteral("SELECT idtypecontrat, &name AS name FROM typescontrats ORDER BY idtypecontrat"));
    qRoles.setSql(QStringLiteral("SELECT role,&libelle AS libelle FROM roles ORDER BY lower(&libelle)"));
    // A subtitle stored with the period wins over the computed quarter label. Quarters rely on
    // integer division: July gives (7 - 1) / 3 + 1 = 3. The longest label, such as
    // "2022T3-2023T2", has 13 characters and fits the short limit of 20.
    qPeriodes.setSql(
        QStringLiteral(
            "SELECT p.idperiode, p.datemin, p.datemax, "
            "left(COALESCE(p.subtitle_lo, %1), 200) AS subtitle_lo, left(COALESCE(p.subtitle_en, %2), 200) AS "
            "subtitle_en, "
            "left(COALESCE(p.subtitle_lo_short, %1), 20) AS subtitle_lo_short, "
            "left(COALESCE(p.subtitle_en_short, %2), 20) AS subtitle_en_short, "
            "COALESCE(p.messagedecompte, '') AS messagedecompte, COALESCE(p.messagedecompte_en, '') AS "
            "messagedecompte_en, "
            "to_char(p.datemin, 'YYYY-MM-DD') || ' -> ' || to_char(p.datemax, 'YYYY-MM-DD') AS dates "
            "FROM periodes p CROSS JOIN LATERAL (SELECT extract(year FROM p.datemin)::int AS ymin, "
            "(extract(month FROM p.datemin)::int - 1) / 3 + 1 AS qmin, extract(year FROM p.datemax)::int AS ymax, "
            "(extract(month FROM p.datemax)::int - 1) / 3 + 1 AS qmax) q ORDER BY p.idperiode DESC")
            .arg(quarterLabel("T"), quarterLabel("Q")));
    qThirdParty.setSql(QStringLiteral("SELECT * FROM thirdparty ORDER BY nom"));
    qThirdParty.setUpdateTable(QStringLiteral("thirdparty"));
    qSPRD.setSql(QStringLiteral("SELECT * FROM sprd WHERE doesperf OR doesmech ORDER BY idsprd"));
    qClients.setSql(QStringLiteral("SELECT * FROM clients ORDER BY name"));
    qSocietes.setSql(QStringLiteral("SELECT idsociete, nom, caninvoice FROM societes ORDER BY nom"));
    qCountryGroups.setSql(QStringLiteral("SELECT * FROM countrygroups ORDER BY name"));
    qLists.setSql(QStringLiteral("SELECT * FROM lists ORDER BY listname"));
    // the configuration window edits the lists in place
    qLists.setUpdateTable(QStringLiteral("lists"), {QStringLiteral("listname")});
    qLanguages.setSql(QStringLiteral("SELECT * FROM languages ORDER BY name_en"));
    qluAdRoy.setSql(QStringLiteral("SELECT idad, nom, a.codeipi, COALESCE(isgroupead,FALSE) AS isgroupead, societede, "
                                   "societedr, COALESCE(isheritier,FALSE) AS isheritier, bm_isinvoiceable, bm_vatrate "
                                   "FROM ad a ORDER BY idad, nom"));

    LoadUserStyles();
    m_lookupsOpen = true;
    // Called directly because the macros and the language parameter have no value until this runs;
    // it also opens those four queries.
    plsController1LanguageChanged(i18n::Translations::instance().language());
    for (db::Query* q :
         {&qPeriodes, &qThirdParty, &qSPRD, &qClients, &qSocietes, &qCountryGroups, &qLists, &qLanguages})
        q->open();
}

// Three lookups swap a column name through a macro; qTypesOfRights binds the language instead,
// since it compares it with a column of translations. All values are set before the queries are
// opened.
void TDM::plsController1LanguageChanged(const QString& language)
{
    // A language change before the connection needs no queueing: OpenLookups calls this again with
    // the language then in force.
    if (!PgConnection1.isConnected())
        return;
    // Every language other than "fr" gets the English columns.
    const bool fr = language == u"fr";
    qLuTerritoires.setMacro(u"nom", fr ? QStringLiteral("nom") : QStringLiteral("nom_en"));
    qTypesOfRights.setParam(u"lang", fr ? QStringLiteral("fr") : QStringLiteral("en"));
    qTypesContrats.setMacro(u"name", fr ? QStringLiteral("name") : QStringLiteral("name_en"));
    qRoles.setMacro(u"libelle", fr ? QStringLiteral("libelle") : QStringLiteral("libelle_en"));
    qTypesOfRights.open();
    qLuTerritoires.open();
    qTypesContrats.open();
    qRoles.open();
}

// Builds the list as one row per group and tag: a group with two tags appears twice, one without
// tags once under :notag with tagid 0. The second half adds the ten highest ids among groups that
// hold works, under :last10, so a recent group is listed there as well as under its tags.
void TDM::RefreshViewListeGroupesOeuvres()
{
    // Both halves must return the same columns in the same order for UNION. The three arguments go
    // into one arg() call, which does not search inserted text for further markers.
    qListeGroupesOeuvres.setSql(
        QString::fromLatin1(GroupListPart)
            .arg(QStringLiteral("COALESCE(t.name, :notag::text) AS tagname, COALESCE(t.idtag, 0) AS tagid"),
                 QStringLiteral("groupes"),
                 QStringLiteral(
                     "LEFT JOIN taglinks tl ON tl.idgroupe = g.idgroupe LEFT JOIN tags t ON t.idtag = tl.idtag"))
        + QStringLiteral(" UNION ")
        + QString::fromLatin1(GroupListPart)
              .arg(QStringLiteral(":last10::text AS tagname, 0 AS tagid"),
                   QStringLiteral("(SELECT * FROM groupes x WHERE EXISTS (SELECT 1 FROM oegroupes o WHERE "
                                  "o.idgroupe = x.idgroupe) ORDER BY x.idgroupe DESC LIMIT 10)"),
                   QString()));
    qListeGroupesOeuvres.setParam(
        u"notag", QString(QStringLiteral("● ") + text_listegroupes_notag.text() + QStringLiteral(" ●")));
    qListeGroupesOeuvres.setParam(
        u"last10", QString(QStringLiteral("● ") + text_listegroupes_last10.text() + QStringLiteral(" ●")));
    qListeGroupesOeuvres.open();
}

// The first call opens the query, later ones refresh it, so callers need not know whether it has
// been opened.
void TDM::RefreshLookupAD()
{
    if (qluAdRoy.isActive())
        qluAdRoy.refresh();
    else
        qluAdRoy.open();
}

// Creates a group defined by a condition and returns the name really used, which may differ from
// the one asked for; the new id comes back through `id`. Database errors are not caught here,
// unlike in CreateGroupFromSelection.
QString TDM::CreerGroupeDynamique(const QString& name, int groupType, const QString& condition, int& id)
{
    WaitCursor wait;
    db::Query exists(PgConnection1, QStringLiteral("SELECT 1 FROM groupes WHERE nom = :nom"));
    auto taken = [&](const QString& n) {
        exists.setParam(u"nom", n);
        exists.open();
        return !exists.isEmpty();
    };
    QString finalName = name;
    // Numbering starts at 2 and always builds on the original name: if "Jazz" and "Jazz (2)"
    // exist, the result is "Jazz (3)".
    for (int k = 2; taken(finalName); ++k)
        finalName = name + QStringLiteral(" (") + QString::number(k) + QLatin1Char(')');
    db::Query insert(PgConnection1, QStringLiteral("INSERT INTO groupes (nom, idtypegroupe, dynamiccondition) "
                                                   "VALUES (:nom, :type, :cond) RETURNING idgroupe"));
    insert.setParam(u"nom", finalName);
    insert.setParam(u"type", groupType);
    insert.setParam(u"cond", condition);
    // Opened instead of executed because RETURNING yields a row, from which the id is read.
    insert.open();
    id = insert.value(0).toInt();
    // Has to follow the insert, as it takes the id just created; the list is reloaded after it.
    db::Query rebuild(PgConnection1, QStringLiteral("SELECT * FROM rebuilddynamicgroup(:id,true);"));
    rebuild.setParam(u"id", id);
    rebuild.exec();
    RefreshViewListeGroupesOeuvres();
    return finalName;
}

// Returns the new id, or -1 for an empty selection or a failure that has already been shown. The
// name is used as given, without the numbering of CreerGroupeDynamique.
int TDM::CreateGroupFromSelection(const QList<int>& idoeus, const QString& name, bool temporary)
{
    if (idoeus.isEmpty())
        return -1;
    int id = -1;
    try {
        WaitCursor wait;
        // The group and its members share one transaction, and the commit comes after the last
        // member, so a failed member insert does not leave a half-filled group.
        db::TransactionGuard tx(PgConnection1);
        db::Query group(PgConnection1, QStringLiteral("INSERT INTO groupes (nom,istemporary) VALUES (:nomgroupe,:temp) "
                                                      "RETURNING idgroupe"));
        group.setParam(u"nomgroupe", name);
        group.setParam(u"temp", temporary);
        group.open();
        id = group.value(0).toInt();
        db::Query member(PgConnection1, QStringLiteral("INSERT INTO oegroupes (idgroupe,idoeu) VALUES (:idgr,:idoeu)"));
        // A work selected twice is added once: 5, 7, 5 inserts two rows.
        QSet<int> done;
        for (int w : idoeus) {
            if (done.contains(w))
                continue;
            done.insert(w);
            member.setParam(u"idgr", id);
            member.setParam(u"idoeu", w);
            member.exec();
        }
        tx.commit();
    } catch (const std::exception& e) {
        Message m = FailureMessage(e);
        m.text = QStringLiteral("Erreur: ") + m.text;
        ShowMessage(m);
        // `id` may already hold a number from the insert, so the failure value is returned
        // explicitly.
        return -1;
    }
    Prompter::current().notify(QStringLiteral("Création de groupe"), QStringLiteral("Groupe %1 créé").arg(name));
    // The list is reloaded before the record is looked up by key, since the earlier rows cannot
    // contain the new group.
    RefreshViewListeGroupesOeuvres();
    OpenRecordByKey(QStringLiteral("idgroupe"), id);
    return id;
}

// Collects section codes and names from the two distribution tables where rubriques has no row for
// the code or a row without a name, then fills them in. Rows that already have a name are left out
// by the NOT EXISTS test.
void TDM::FindRubriques()
{
    WaitCursor wait;
    db::Query names(
        PgConnection1,
        QStringLiteral(
            "SELECT DISTINCT rubrique, rubnom FROM (SELECT rubrique, rubnom FROM repartdg WHERE numrepart >= 593 "
            "UNION SELECT rubrique, rubnom FROM repartphono WHERE numrepart >= 593) x "
            "WHERE COALESCE(x.rubnom, '') <> '' AND NOT EXISTS (SELECT 1 FROM rubriques r WHERE r.scode = x.rubrique "
            "AND COALESCE(r.nom, '') <> '') ORDER BY rubrique"));
    names.open();
    if (names.isEmpty()) {
        ShowMessage(QStringLiteral("Aucune nouvelle rubrique n'a été trouvée"));
        return;
    }
    db::Query find(PgConnection1, QStringLiteral("SELECT code FROM rubriques WHERE scode=:scode"));
    // A description the user wrote stays; only an empty one takes the name.
    db::Query update(PgConnection1,
                     QStringLiteral("UPDATE rubriques SET nom=:nom, descr=CASE WHEN COALESCE(btrim(descr), '') = '' "
                                    "THEN :descr ELSE descr END WHERE scode=:scode"));
    db::Query insert(PgConnection1,
                     QStringLiteral("INSERT INTO rubriques (code,scode,nom,descr) VALUES(:code,:scode,:nom,:descr)"));
    // Counts the rows written, one for each distinct pair of code and name.
    int n = 0;
    for (names.first(); !names.eof(); names.next(), ++n) {
        const QString code = names.text(u"rubrique"), label = names.text(u"rubnom");
        find.setParam(u"scode", code);
        // Looked up again for each row, because an earlier turn may have inserted the code. If a
        // code comes with two names, the first is inserted and the second updates nom, while descr
        // keeps the first.
        find.open();
        db::Query& write = find.isEmpty() ? insert : update;
        // Only the insert has a :code parameter; the update finds its row by scode. The other
        // three parameters are common to both.
        if (write.hasParam(u"code"))
            write.setParam(u"code", StrToIntOrZero(code));
        write.setParam(u"scode", code);
        write.setParam(u"nom", label);
        write.setParam(u"descr", label);
        write.exec();
    }
    ShowMessage(QStringLiteral("%1 nouvelle(s) rubrique(s) renseignée(s)").arg(n));
}

// Runs on the shared qAlter, which SetOwnerRole uses too, so any result a caller still holds there
// is lost. The list is emptied first, so a second call replaces the styles instead of doubling
// them.
void TDM::LoadUserStyles()
{
    UserStyles.clear();
    qAlter.setSql(QStringLiteral("SELECT * FROM styles"));
    qAlter.open();
    for (qAlter.first(); !qAlter.eof(); qAlter.next()) {
        CellStyle s;
        // A NULL colour is not converted, so the style keeps the value a new CellStyle starts with
        // and no colour is made up for it.
        if (!qAlter.isNull(u"textcolor"))
            s.text = ColorFromBgr(qAlter.value(u"textcolor").toLongLong());
        if (!qAlter.isNull(u"backgroundcolor"))
            s.background = ColorFromBgr(qAlter.value(u"backgroundcolor").toLongLong());
        s.italic = qAlter.value(u"isitalic").toBool();
        s.bold = qAlter.value(u"isbold").toBool();
        // The tag carries the database id, which ties a style in memory to its row.
        s.tag = qAlter.value(u"idstyle").toInt();
        UserStyles << s;
    }
    qAlter.close();
}

} // namespace vesk
