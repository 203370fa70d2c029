/*
 * Runs one-off SQL statements on the program's one connection and shows their failures with the
 * statement's text. The constructor ties the queries to that connection and hooks its signals, its
 * session restorer and the language switch, without connecting. ExecRequeteP, OpenRequeteP and
 * GetValueP go through doPrepareRequeteP, which turns each value into a type it can bind, and then
 * run qAlter. TableExists and the simpler helpers use qAlter too, so a call replaces the statement
 * and rows of the one before. After showing a failure some helpers raise it again and others
 * return, which decides what their callers must check.
 */
#include "DataModule.h"

#include "FailureMessage.h"
#include "Prompter.h"
#include "Utils_Registry.h"

#include "platform/core/Currency.h"
#include "platform/grid/PageKit.h"
#include "platform/i18n/Translations.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QSettings>
#include <QTime>

#include <limits>
#include <memory>
#include <typeinfo>

namespace vesk {

TDM* DM = nullptr;

VESK_RESOURCESTRING(DataModule, Msg_ReadingParameters, "Lecture des paramètres");
VESK_RESOURCESTRING(DataModule, Msg_ConnectingToServer, "Connexion au serveur");
VESK_RESOURCESTRING(DataModule, Msg_DefiningFunctionsCommon, "Définition des fonctions communes");
VESK_RESOURCESTRING(DataModule, Msg_DefiningFunctions1, "Définition des fonctions SQL 1/2");
VESK_RESOURCESTRING(DataModule, Msg_AuditTrail, "Ajout des traces de suivi");
VESK_RESOURCESTRING(DataModule, Msg_UpgradingDB, "Mise à jour de la base de données");
VESK_RESOURCESTRING(DataModule, Msg_DefiningFunctions2, "Définition des fonctions SQL 2/2");
VESK_RESOURCESTRING(DataModule, Msg_ReloadingStatementsScript, "Chargement du calcul des décomptes");
VESK_RESOURCESTRING(DataModule, Msg_RenamingFiles, "Renommage de fichiers ?");
VESK_RESOURCESTRING(DataModule, Msg_RefreshWorkGroupsList, "Actualisation de la liste des groupes");
VESK_RESOURCESTRING(DataModule, Msg_RefreshActtorsList, "Actualisation de la liste des acteurs");
VESK_RESOURCESTRING(DataModule, Err_ConnectionToPostgreSQLfailed, "La connexion au serveur PostgreSQL a échoué : %s");

namespace {
const QString CRLF = QStringLiteral("\r\n");

// Covers plain pointers, pointers to QObject classes and void*, none of which can be sent as an
// SQL value.
bool isPointerType(const QVariant& v)
{
    const QMetaType t = v.metaType();
    return (t.flags() & (QMetaType::IsPointer | QMetaType::PointerToQObject)) || t.id() == QMetaType::VoidStar;
}
} // namespace

// PgConnection1 is the first member of the class, so it is built before the queries that refer to
// it and destroyed after them. Keep it first when adding members.
TDM::TDM(QObject* parent)
    : QObject(parent), qAlter(PgConnection1), q(PgConnection1), q2(PgConnection1), qTranslations(PgConnection1),
      fCfg(PgConnection1), qLuTerritoires(PgConnection1), qTypesOfRights(PgConnection1), qTypesContrats(PgConnection1),
      qRoles(PgConnection1), qPeriodes(PgConnection1), qThirdParty(PgConnection1), qSPRD(PgConnection1),
      qClients(PgConnection1), qSocietes(PgConnection1), qCountryGroups(PgConnection1), qLists(PgConnection1),
      qLanguages(PgConnection1), qluAdRoy(PgConnection1), qListeGroupesOeuvres(PgConnection1)
{
    // A prefix chosen before the module is created is kept.
    if (RegistryPrefix.isEmpty())
        RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");
    ProgramFolder = QCoreApplication::applicationDirPath() + u'/';
    CurrentFolder = QDir::currentPath() + u'/';
    // An empty current path leaves only the added separator; the program's folder then takes its
    // place.
    if (CurrentFolder == u"/")
        CurrentFolder = ProgramFolder;
    // The developer workstation: "OUI", exactly, under the organisation's key.
    if (const auto key = OpenRegistryKey(QStringLiteral("Software\\Zel")))
        DeveloperWorkstation = key->value(QStringLiteral("ChezTavrin")).toString() == u"OUI";
    // Only prepared here, not opened, because nothing has connected yet.
    qTranslations.setSql(QStringLiteral("SELECT * FROM translations ORDER BY language,context,token"));
    qTranslations.setUpdateTable(QStringLiteral("translations"), {QStringLiteral("idtrad")});
    // Hooked before any connect can run, so the first connection reaches PgConnection1AfterConnect
    // as well.
    connect(&PgConnection1, &db::Connection::connected, this, [this] { PgConnection1AfterConnect(); });
    connect(&PgConnection1, &db::Connection::connectionLost, this,
            [this](int cause) { PgConnection1ConnectionLost(cause); });
    PgConnection1.setSessionRestorer([this](db::Connection& c) { RestoreSession(c); });
    // A value a page's data set refuses is shown as an error.
    kit::setEditFailureReporter([](const QString& message) { ShowMessage(message, MessageKind::Error); });
    // A look-up that cannot be read again is shown; the windows still
    // follow the switch.
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this](const QString& code) {
        if (m_lookupsOpen)
            ShowFailures([this, &code] { plsController1LanguageChanged(code); });
    });
}

TDM::~TDM()
{
    // Another instance may have become DM; its pointer must survive this one's end.
    if (DM == this)
        DM = nullptr;
}

// Checks the counts before it touches the query, then binds the values in list order. When a later
// value is refused, the query already holds the new statement and the parameters before it, so it
// must be prepared again before use.
void TDM::doPrepareRequeteP(db::Query& query, const QString& sql, const QStringList& paramNames,
                            const QVariantList& paramValues)
{
    if (paramNames.size() != paramValues.size())
        throw db::Error::client(db::ClientCode::UnknownParameter,
                                QStringLiteral("ExecRequete: Nombre de paramètres incohérent ") + sql, sql);
    query.setSql(sql);
    // Values bound for an earlier statement must not stay beside the new ones.
    query.clearParams();
    for (qsizetype i = 0; i < paramNames.size(); ++i) {
        const QString& name = paramNames[i];
        const QVariant& v = paramValues[i];
        QVariant bound;
        // The nullptr variant that GetValueP returns counts as null, so it can be passed on as a
        // parameter and becomes NULL. This test comes before the pointer check, which would refuse
        // a null pointer.
        if (!v.isValid() || v.isNull()) {
            bound = QVariant(); // SQL NULL
        } else if (isPointerType(v)) {
            throw db::Error::client(db::ClientCode::UnsupportedValue,
                                    QStringLiteral("doPrepareRequeteP: paramValues[%1] : type inconnu %2")
                                        .arg(i)
                                        .arg(QString::fromLatin1(v.typeName())),
                                    sql);
        } else {
            switch (v.typeId()) {
            // These types all fit in an int, so they need no range check.
            case QMetaType::Int:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::UChar:
            case QMetaType::SChar: bound = v.toInt(); break;
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::ULong:
            case QMetaType::LongLong:
            case QMetaType::ULongLong: {
                bool ok = false;
                const qlonglong ll = v.toLongLong(&ok);
                // Wider integers are sent as int only when they fit: 2147483647 passes and
                // 2147483648 raises. The unsigned 64-bit type is also compared by its own value,
                // because 18446744073709551615 turns into -1 as a qlonglong and would pass the
                // first two tests.
                if (!ok || ll < std::numeric_limits<int>::min() || ll > std::numeric_limits<int>::max()
                    || (v.typeId() == QMetaType::ULongLong
                        && v.toULongLong() > quint64(std::numeric_limits<int>::max())))
                    throw db::Error::client(db::ClientCode::UnsupportedValue,
                                            QStringLiteral("Range check error (%1)").arg(name), sql);
                bound = int(ll);
                break;
            }
            case QMetaType::Bool: bound = v.toBool(); break;
            case QMetaType::QChar:
            case QMetaType::Char: bound = QString(v.toChar()); break;
            case QMetaType::Double:
            case QMetaType::Float: bound = v.toDouble(); break;
            case QMetaType::QString:
            // A byte array goes as text, not as binary data.
            case QMetaType::QByteArray: bound = v.toString(); break;
            case QMetaType::QDate:
            case QMetaType::QDateTime:
            case QMetaType::QTime: bound = v; break;
            default:
                // Currency is no built-in Qt type and has no constant for a case label, so it is
                // recognised here by its meta type and sent as a double.
                if (v.metaType() == QMetaType::fromType<Currency>()) {
                    bound = v.value<Currency>().toDouble();
                    break;
                }
                throw db::Error::client(db::ClientCode::UnsupportedValue,
                                        QStringLiteral("ExecRequete: type de variant \"%1\" non géré pour %2")
                                            .arg(QString::fromLatin1(v.typeName()), name),
                                        sql);
            }
        }
        query.setParam(name, bound);
    }
}

void TDM::ExecRequete(const QString& sql)
{
    try {
        qAlter.setSql(sql);
        qAlter.exec();
    } catch (const std::exception& e) {
        // Shown here and raised again, so a caller that shows what it catches gives the user a
        // second message.
        ShowMessage(FailureMessage(e, sql));
        throw;
    }
}

void TDM::ExecRequete1(const QString& sql, const QString& paramName, const QVariant& value)
{
    try {
        // The value is bound as it comes, without the conversions of doPrepareRequeteP. Binding is
        // inside the try, so a refused value is shown like a failed statement.
        qAlter.setSql(sql);
        qAlter.setParam(paramName, value);
        qAlter.exec();
    } catch (const std::exception& e) {
        ShowMessage(FailureMessage(e, sql));
    }
}

void TDM::ExecRequeteP(const QString& sql, const QStringList& paramNames, const QVariantList& paramValues)
{
    // Outside the try: a count mismatch or an unsupported value goes straight to the caller, with
    // no message from here. OpenRequeteP and GetValueP do the same.
    doPrepareRequeteP(qAlter, sql, paramNames, paramValues);
    try {
        qAlter.exec();
    } catch (const db::Error& e) {
        // A database error ends here, so returning normally does not tell the caller that the
        // statement worked.
        ShowMessage(FailureMessage(e, sql));
    } catch (const std::exception& e) {
        ShowMessage(FailureMessage(e, sql));
        throw;
    }
}

void TDM::OpenRequeteP(const QString& sql, const QStringList& paramNames, const QVariantList& paramValues)
{
    doPrepareRequeteP(qAlter, sql, paramNames, paramValues);
    try {
        // Stays open on success, as the rows are the result the caller reads.
        qAlter.open();
    } catch (const std::exception& e) {
        ShowMessage(FailureMessage(e, sql));
    }
}

QVariant TDM::GetValueP(const QString& sql, const QStringList& paramNames, const QVariantList& paramValues)
{
    doPrepareRequeteP(qAlter, sql, paramNames, paramValues);
    try {
        qAlter.open();
        // No row, no column and a NULL in the first column all give the same nullptr variant, so a
        // caller cannot tell a missing row from an empty value.
        if (qAlter.isEmpty() || qAlter.fieldCount() == 0)
            return QVariant::fromValue(nullptr);
        const QVariant v = qAlter.value(0);
        return v.isNull() ? QVariant::fromValue(nullptr) : v;
    } catch (const std::exception& e) {
        ShowMessage(FailureMessage(e, sql));
    }
    // Reached only after a failure. isValid() tells the two results apart: it is false for this
    // one and true for the nullptr variant, although both are null.
    return {};
}

// Has no handler of its own: a failure is raised to the caller without a message, unlike in the
// helpers above.
bool TDM::TableExists(const QString& name)
{
    qAlter.setSql(QStringLiteral("SELECT COUNT(*) AS cnt FROM information_schema.tables WHERE table_schema=:schemaname "
                                 "AND table_type='BASE TABLE' AND table_name ILIKE :tablename"));
    qAlter.setParam(u"schemaname", DBSchema);
    qAlter.setParam(u"tablename", name);
    qAlter.open();
    // COUNT(*) returns one row even when nothing matches, so the value can be read without testing
    // for an empty result.
    const bool found = qAlter.value(0).toLongLong() > 0;
    qAlter.close();
    return found;
}

} // namespace vesk
