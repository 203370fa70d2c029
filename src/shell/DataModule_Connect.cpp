// The data module's connection and session: command line, SSL preparation
// from the certificate files, connecting, the workstation id, the session
// variables and the two roles.
#include "DataModule.h"

#include "FailureMessage.h"
#include "Prompter.h"

#include "platform/db/SqlText.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace vesk {

namespace {
// Either separator makes the name a path, so certificatePath keeps "certs/me" and "certs\me" as
// given and resolves only a bare "me".
bool hasFolder(const QString& path)
{
    return path.contains(u'/') || path.contains(u'\\');
}

// The freeing function is a template argument, so the deleter carries no state. unique_ptr skips
// it for a null pointer, which lets a failed OpenSSL read be stored directly and tested
// afterwards.
template<typename T, void (*F)(T*)> struct Free {
    void operator()(T* p) const { F(p); }
};
using BioPtr = std::unique_ptr<BIO, Free<BIO, BIO_free_all>>;
using X509Ptr = std::unique_ptr<X509, Free<X509, X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Free<EVP_PKEY, EVP_PKEY_free>>;

// Never prompts: an enciphered key without the right password fails.
int passwordCallback(char* buf, int size, int, void* u)
{
    // `u` is the QByteArray whose address LoadClientCertificate passes to the PEM reader; it must
    // outlive that read.
    const QByteArray* pw = static_cast<const QByteArray*>(u);
    if (!pw || pw->isEmpty())
        return 0;
    // OpenSSL takes the length from the return value, so no terminator is written; the copy stops
    // at the size of its buffer.
    const int n = std::min<int>(size, int(pw->size()));
    std::memcpy(buf, pw->constData(), size_t(n));
    return n;
}
} // namespace

// A cancelled prompt and an empty entry both come back as an empty string, which PrepareSSL takes
// as the signal to stop asking.
QString AskPassword(const QString& caption, const QString& prompt)
{
    return Prompter::current().askText(caption, prompt, QString(), true).value_or(QString());
}

// Keys are matched on a lower-cased copy, but values are cut from the original argument, so
// "DB=Sales" gives "Sales". Each number passed to value() must equal the length of its prefix.
// Unknown arguments are ignored, and a repeated one overwrites the earlier value.
void TDM::ReadCommandLine(const QStringList& args, const QDateTime& now)
{
    for (const QString& arg : args) {
        const QString low = arg.toLower();
        auto value = [&](int prefixLength) { return arg.mid(prefixLength); };
        if (low.startsWith(u"db=")) {
            DBName = value(3);
        } else if (low.startsWith(u"srv=")) {
            DBServer = value(4);
        } else if (low.startsWith(u"user=")) {
            // Dots are dropped, so "user=j.k" gives "jk" and adds no second dot to the workstation
            // id, which puts one before the user name.
            DBUser = value(5).remove(u'.');
        } else if (low.startsWith(u"owner=")) {
            DBOwner = value(6);
        } else if (low.startsWith(u"nocrl")) {
            NoCRL = true;
        } else if (low.startsWith(u"pwd=")) {
            DBPassword = value(4);
        } else if (low.startsWith(u"schema=")) {
            DBSchema = value(7);
        } else if (low.startsWith(u"ssl=")) {
            SSLPrefix = value(4);
        } else if (low.startsWith(u"sslmode=")) {
            // The argument's spelling is turned into libpq's: "sslmode=verifyca" gives
            // "verify-ca". An unknown word leaves SSLMode as it was.
            const QString m = value(8).toUpper();
            if (m == u"VERIFYCA")
                SSLMode = QStringLiteral("verify-ca");
            else if (m == u"REQUIRE")
                SSLMode = QStringLiteral("require");
            else if (m == u"PREFER")
                SSLMode = QStringLiteral("prefer");
            else if (m == u"ALLOW")
                SSLMode = QStringLiteral("allow");
            else if (m == u"VERIFYFULL")
                SSLMode = QStringLiteral("verify-full");
        } else if (low.startsWith(u"root=")) {
            RootCAFile = value(5);
        } else if (low.startsWith(u"backup=")) {
            BackupName = value(7);
            // The marker is searched in upper case only, and just its first occurrence is
            // replaced; 6 is the length of "%DATE%". The time comes from the caller's `now`.
            const qsizetype at = BackupName.indexOf(QLatin1String("%DATE%"));
            if (at >= 0)
                BackupName.replace(at, 6, now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
        } else if (low.startsWith(u"notistavrin")) {
            DeveloperWorkstation = false;
        } else if (arg == u"/?" || low == u"/help") {
            ShowMessage(QStringLiteral("db=<Database name>\nsrv=<Server name or address>\nuser=<User name>\n"
                                       "owner=<Role name for DDL>\npwd=<Passwrd>\nroot=<root-ca.crt>\n"
                                       "ssl=<prefix>\nbackup=<filename_%DATE%>\n"
                                       "sslmode=VERIFYCA|REQUIRE|PREFER|ALLOW|VERIFYFULL\nnocrl"),
                        MessageKind::Information);
        }
    }
}

// Serves both the CA file name and the SSL prefix, which still lacks its extension at this point.
QString TDM::certificatePath(const QString& name) const
{
    return hasFolder(name) ? name : QDir(CurrentFolder).filePath(name);
}

// Tries the certificate and key pair before the connection uses it. The parsed objects are dropped
// on return; only the paths and password are kept for Connect. The members are written after all
// checks pass, so a failed try leaves them untouched.
bool TDM::LoadClientCertificate(const QString& password)
{
    const QString prefix = certificatePath(SSLPrefix);
    const QString certFile = prefix + QStringLiteral(".crt");
    const QString keyFile = prefix + QStringLiteral(".key");
    const QByteArray pw = password.toUtf8();

    BioPtr certBio(BIO_new_file(QFile::encodeName(certFile).constData(), "r"));
    BioPtr keyBio(BIO_new_file(QFile::encodeName(keyFile).constData(), "r"));
    if (!certBio || !keyBio)
        return false;
    X509Ptr cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
    KeyPtr key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, passwordCallback, const_cast<QByteArray*>(&pw)));
    // A readable key may still belong to another certificate; X509_check_private_key returns 1
    // only when the two match.
    if (!cert || !key || X509_check_private_key(cert.get(), key.get()) != 1)
        return false;
    m_sslCert = certFile;
    m_sslKey = keyFile;
    m_sslPassword = password;
    return true;
}

// Works out the SSL settings that Connect copies, so it has to run first. A missing file in stage
// 1 is reported and clears SSLPrefix, and that is what lets stage 2 try the CA certificate alone.
void TDM::PrepareSSL()
{
    // Cleared first so that a second run keeps nothing from the previous one; an m_sslMode left
    // empty makes Connect fall back to "prefer".
    m_sslRootCert.clear();
    m_sslCert.clear();
    m_sslKey.clear();
    m_sslPassword.clear();
    m_sslMode.clear();
    const QString caFile = certificatePath(RootCAFile);

    // Stage 1: client certificate.
    if (!SSLPrefix.isEmpty()) {
        const QString prefix = certificatePath(SSLPrefix);
        if (!QFileInfo::exists(caFile)) {
            ShowMessage(QStringLiteral("Certificat de la CA non trouvé : %1").arg(caFile), MessageKind::Error);
            SSLPrefix.clear();
        } else if (!QFileInfo::exists(prefix + QStringLiteral(".crt"))) {
            ShowMessage(QStringLiteral("Certificat personnel non trouvé : %1.crt").arg(prefix), MessageKind::Error);
            SSLPrefix.clear();
        } else if (!QFileInfo::exists(prefix + QStringLiteral(".key"))) {
            ShowMessage(QStringLiteral("Clé privée non trouvée : ") + prefix + QStringLiteral(".key"),
                        MessageKind::Error);
            SSLPrefix.clear();
        } else {
            // The first try uses an empty password, so a key that is not enciphered loads without
            // a prompt.
            bool loaded = LoadClientCertificate(QString());
            while (!loaded) {
                const QString pw = AskPassword(QStringLiteral("Déchiffrer votre clé privée"),
                                               QStringLiteral("Entrez le mot de passe de votre clé privée"));
                if (pw.isEmpty())
                    break;
                loaded = LoadClientCertificate(pw);
            }
            if (loaded) {
                m_sslRootCert = caFile;
                m_sslMode = SSLMode;
            }
        }
    }
    // Stage 2: the CA certificate alone, for the modes other than require.
    if (SSLPrefix.isEmpty() && SSLMode != u"require") {
        if (QFileInfo::exists(caFile)) {
            m_sslRootCert = caFile;
            m_sslMode = SSLMode;
        } else {
            ShowMessage(QStringLiteral("Certificat de la CA non trouvé : %1").arg(caFile), MessageKind::Error);
        }
    }
    // Stage 3: revocation lists. libpq checks them only when given a list
    // file, and the program gives none, so the switch leaves nothing to turn off.
}

// Hands the parameters to PgConnection1 before opening it. A failure reaches the caller as the
// original exception.
void TDM::Connect()
{
    db::ConnectionParams p;
    p.applicationName = QStringLiteral("Vesk ") + ProgramVersion + QStringLiteral(" [64]");
    p.host = DBServer;
    p.dbname = DBName;
    p.user = DBUser;
    p.password = DBPassword;
    p.searchPath = DBSchema;
    // Without a certificate set up, libpq's usual "prefer": encrypted when the
    // server offers it, never a refusal that the program did not ask for.
    p.sslMode = m_sslMode.isEmpty() ? QStringLiteral("prefer") : m_sslMode;
    p.sslRootCert = m_sslRootCert;
    p.sslCert = m_sslCert;
    p.sslKey = m_sslKey;
    p.sslPassword = m_sslPassword;
    PgConnection1.setParams(p);
    // PgConnection1AfterConnect reads this flag: a connection asked for here must not be announced
    // as a reconnection.
    SilentReconnect = true;
    try {
        PgConnection1.connect();
    } catch (...) {
        // The flag is reset on failure too; left set, it would silence the notice of a later
        // reconnection.
        SilentReconnect = false;
        throw;
    }
    SilentReconnect = false;
}

// Shows the failure to the user, then rethrows it, so a caller knows the statement failed and need
// not report it again.
void TDM::execRaising(const QString& sql, const QString& paramName, const QVariant& value)
{
    // Not the scratch query: a session opened again in the middle of its
    // statement runs this too.
    try {
        db::Query q(PgConnection1, sql);
        q.setParam(paramName, value);
        q.exec();
    } catch (const db::Error& e) {
        ShowMessage(FailureMessage(e, sql));
        throw;
    }
}

// The third argument, false, makes set_config last for the session instead of the transaction. A
// new server session starts without these values, hence the call after each reconnection.
void TDM::SetSessionVariables()
{
    execRaising(QStringLiteral("SELECT set_config('myvars.owner', :v, false)"), QStringLiteral("v"), DBOwner);
    execRaising(QStringLiteral("SELECT set_config('myvars.schema', :v, false)"), QStringLiteral("v"), DBSchema);
}

// Opens a second session owned by the caller. Session variables are not shared between sessions,
// so they are set again on the copy; SetSessionVariables cannot do it, as it writes to
// PgConnection1.
std::unique_ptr<db::Connection> TDM::PrivateConnection()
{
    auto copy = PgConnection1.clone();
    copy->connect();
    for (const auto& [name, value] :
         {std::pair{QStringLiteral("myvars.owner"), DBOwner}, std::pair{QStringLiteral("myvars.schema"), DBSchema}})
        copy->exec(QStringLiteral("SELECT set_config($1, $2, false)"), {db::toWire(name), db::toWire(value)});
    return copy;
}

// Puts back the last role recorded by SetOwnerRole or SetUserRole. Before either has succeeded the
// name is empty and the session keeps its login role.
void TDM::RestoreSession(db::Connection& c)
{
    if (!m_sessionRole.isEmpty())
        c.exec(QStringLiteral("SET ROLE ") + db::quoteIdentifier(m_sessionRole));
}

void TDM::PgConnection1AfterConnect()
{
    if (!SilentReconnect)
        ShowMessage(QStringLiteral("Reconnect !"), MessageKind::Warning);
    SetSessionVariables();
}

void TDM::PgConnection1ConnectionLost(int cause)
{
    ShowMessage(QStringLiteral("Connection lost %1").arg(cause), MessageKind::Error);
}

// Sixteen upper-case hex digits, padded with zeros: 274877906944 bytes give "0000004000000000".
// The unsigned cast turns -1 into sixteen F's.
QString TDM::ComputeWorkstationId(qint64 totalBytes)
{
    return QStringLiteral("%1").arg(quint64(totalBytes), 16, 16, QLatin1Char('0')).toUpper();
}

// The id follows the size of the root volume, so resizing that volume changes it. An unreadable
// root passes -1.
QString TDM::ComputeWorkstationId()
{
    const QStorageInfo root = QStorageInfo::root();
    return ComputeWorkstationId(root.isValid() ? root.bytesTotal() : -1);
}

void TDM::DeriveWorkstationId()
{
    // The lazy group stops at the first "@": "jk@site" becomes "jk", and a name without "@" stays
    // whole. DBUser itself changes, so SetUserRole afterwards uses the short name.
    static const QRegularExpression beforeAt(QStringLiteral("^(.*?)@.*$"));
    DBUser.replace(beforeAt, QStringLiteral("\\1"));
    WorkstationId = ComputeWorkstationId() + u'.' + DBUser;
}

// Needs an open connection. A refused role gives false, whereas a failure to set the variables is
// thrown.
bool TDM::PrepareSession()
{
    ServerVersion = PgConnection1.serverVersion();
    SetSessionVariables();
    return SetOwnerRole();
}

bool TDM::SetOwnerRole()
{
    try {
        // A role name is an identifier and cannot be a bound parameter, so it is quoted into the
        // text.
        qAlter.setSql(QStringLiteral("SET ROLE ") + db::quoteIdentifier(DBOwner));
        qAlter.exec();
    } catch (const db::Error& e) {
        ShowMessage(QStringLiteral("Erreur sur SET ROLE ") + DBOwner + QStringLiteral(" : ") + FailureText(e),
                    MessageKind::Error);
        return false;
    }
    // Recorded only once the server has accepted the role, so RestoreSession does not repeat a
    // refused one.
    m_sessionRole = DBOwner;
    return true;
}

void TDM::SetUserRole()
{
    ExecRequete(QStringLiteral("SET ROLE ") + db::quoteIdentifier(DBUser));
    m_sessionRole = DBUser;
}

} // namespace vesk
