/*
 * Collects an issue in a dialog, turns it into JSON and posts it to the bug tracker.
 * aMantisExecute opens the dialog only when the user has a token. BCreateClick then checks the
 * entries, gathers them in an IssueFields, has BuildIssueBody make the request body and sends it
 * with the token and the trust anchors from BugTrackerRootCertificates. The dialog closes only on
 * a successful reply; after an empty subject or a failed request it stays open with what was
 * typed, for another try.
 */
#include "zelMantis.h"

#include "FailureMessage.h"
#include "Http.h"
#include "Prompter.h"
#include "Ravav32.h"
#include "Utils_Registry.h"
#include "zelShowMessage.h"

#include "platform/core/Failure.h"
#include "platform/i18n/ResourceString.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace vesk {

VESK_RESOURCESTRING(Main, Err_YouMustConfigureAMantisToken, "Vous devez configurer un jeton d'API pour Mantis. ");

QString EscapeJsonText(const QString& text)
{
    return JsonEscape(text);
}

QString EncodeBase64(const QByteArray& bytes)
{
    const QByteArray b64 = bytes.toBase64();
    QString out;
    // The break goes before each piece but the first, so the text does not end with one. Sixty
    // bytes give 80 characters: a line of 76, CR LF, then 4.
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        if (i)
            out += QStringLiteral("\r\n");
        out += QString::fromLatin1(b64.mid(i, 76));
    }
    return out;
}

QByteArray BuildIssueBody(const IssueFields& f, const QString& project)
{
    // The object is left open here so that the files can be appended before the closing brace.
    // Subject and description are escaped, but the project goes in as given and must therefore
    // need no escaping.
    QString json = QStringLiteral("{\"summary\":\"%1\",\"description\":\"%2\",\"category\":{\"name\":\"General\"},"
                                  "\"project\":{\"name\":\"%3\"},\"severity\":{\"id\":%4},\"priority\":{\"id\":%5},"
                                  "\"view_state\":{\"id\":%6}")
                       .arg(EscapeJsonText(f.subject), EscapeJsonText(f.description), project)
                       .arg(f.severity)
                       .arg(f.priority)
                       .arg(f.isPrivate ? 50 : 10);
    if (!f.attachment.isEmpty() && QFile::exists(f.attachment)) {
        QFile file(f.attachment);
        if (!file.open(QIODevice::ReadOnly))
            throw Failure(QStringLiteral("%1 : %2").arg(f.attachment, file.errorString()));
        // The content is escaped as well because of its CR LF breaks: a JSON string may not hold
        // raw control characters.
        json += QStringLiteral(",\"files\":[{\"name\":\"%1\",\"content\":\"%2\"}]")
                    .arg(EscapeJsonText(f.attachment), EscapeJsonText(EncodeBase64(file.readAll())));
    }
    json += u'}';
    return json.toUtf8();
}

QByteArray BugTrackerRootCertificates()
{
    const QList<QSslCertificate> own = InstallationCertificates(QStringLiteral("BugTrackerCAFile"));
    QByteArray pem;
    // Certificates of the installation replace the system's rather than add to them; the system's
    // serve only when the installation has none. The PEM blocks are joined into one text, which
    // BCreateClick parses back into a list.
    for (const QSslCertificate& c : own.isEmpty() ? QSslConfiguration::systemCaCertificates() : own)
        pem += c.toPem();
    return pem;
}

TFMantis::TFMantis(QWidget* owner, const QString& url, const QString& token, const QString& project)
    : QDialog(owner), Url(url), Token(token), Project(project)
{
    setWindowTitle(QStringLiteral("Créer un ticket Mantis") + QStringLiteral(" - ") + Project);
    // The layout and the controls are children of the dialog and are destroyed with it.
    auto* form = new QFormLayout(this);
    ESujet = new QLineEdit(this);
    ESujet->setMaxLength(128);
    EDescriptif = new QPlainTextEdit(this);
    cbSeverity = new QComboBox(this);
    // The number sent to the tracker travels as item data beside the caption, so the captions can
    // be reworded without touching the request.
    for (auto [v, t] : std::initializer_list<std::pair<int, const char*>>{{10, "Fonctionnalité"},
                                                                          {20, "Simple"},
                                                                          {30, "Texte"},
                                                                          {40, "Cosmétique"},
                                                                          {50, "Mineur"},
                                                                          {60, "Majeur"},
                                                                          {70, "Critique"},
                                                                          {80, "Bloquant"}})
        cbSeverity->addItem(QString::fromUtf8(t), v);
    // Found by its value rather than its position, so the default survives a reordering of the
    // list. 50 and, below, 30 match the defaults of IssueFields.
    cbSeverity->setCurrentIndex(cbSeverity->findData(50));
    cbPriority = new QComboBox(this);
    for (auto [v, t] : std::initializer_list<std::pair<int, const char*>>{
             {10, "Aucune"}, {20, "Basse"}, {30, "Normale"}, {40, "Élevée"}, {50, "Urgente"}, {60, "Immédiate"}})
        cbPriority->addItem(QString::fromUtf8(t), v);
    cbPriority->setCurrentIndex(cbPriority->findData(30));
    EPieceJointe1 = new QLineEdit(this);
    auto* pick = EPieceJointe1->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    connect(pick, &QAction::triggered, this, &TFMantis::EPieceJointe1PropertiesButtonClick);
    ckPrivate = new QCheckBox(this);
    BCreate = new QPushButton(QStringLiteral("Créer le ticket"), this);
    form->addRow(QStringLiteral("Sujet"), ESujet);
    form->addRow(QStringLiteral("Descriptif"), EDescriptif);
    form->addRow(QStringLiteral("Sévérité"), cbSeverity);
    form->addRow(QStringLiteral("Priorité"), cbPriority);
    form->addRow(QStringLiteral("Fichier joint"), EPieceJointe1);
    form->addRow(QStringLiteral("Privé"), ckPrivate);
    form->addRow(BCreate);
    connect(BCreate, &QPushButton::clicked, this, &TFMantis::BCreateClick);
}

void TFMantis::EPieceJointe1PropertiesButtonClick()
{
    const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Ajouter une pièce jointe"));
    // A cancelled dialog returns an empty name, and the name already typed is kept.
    if (!f.isEmpty())
        EPieceJointe1->setText(f);
}

void TFMantis::BCreateClick()
{
    BCreate->setEnabled(false);
    // Enables the button again on whichever way the function is left. Until then it stays
    // disabled, so that a second click cannot file the same issue twice.
    struct Reenable {
        QPushButton* b;
        ~Reenable() { b->setEnabled(true); }
    } reenable{BCreate};
    if (ESujet->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Le sujet ne peut pas être vide"), MessageKind::Warning);
        return;
    }
    // An empty description takes the subject. It is set in the control itself, so the user sees
    // what was sent if the request fails.
    if (EDescriptif->toPlainText().trimmed().isEmpty())
        EDescriptif->setPlainText(ESujet->text());
    IssueFields f;
    f.subject = ESujet->text();
    // The last line gets its CR LF too: "a" and "b" on two lines give "a\r\nb\r\n".
    for (const QString& line : EDescriptif->toPlainText().split(u'\n'))
        f.description += line + QStringLiteral("\r\n");
    f.severity = cbSeverity->currentData().toInt();
    f.priority = cbPriority->currentData().toInt();
    f.isPrivate = ckPrivate->isChecked();
    f.attachment = EPieceJointe1->text();
    try {
        HttpOptions o;
        o.caCertificates = QSslCertificate::fromData(BugTrackerRootCertificates(), QSsl::Pem);
        // The token stands alone in the header, with no scheme word before it.
        o.headers.append({QByteArrayLiteral("Authorization"), Token.toUtf8()});
        const HttpReply r =
            HttpPost(QUrl(Url), QByteArrayLiteral("application/json; charset=utf-8"), BuildIssueBody(f, Project), o);
        if (!r.ok) {
            // An HTTP error shows its status number with the reason; a failure without one, such
            // as a lost connection, has just the reason.
            ShowMessage(r.httpError ? QStringLiteral("%1 %2").arg(r.status).arg(r.reason) : r.reason,
                        MessageKind::Error);
            return;
        }
    } catch (const std::exception& e) {
        ShowMessage(FailureMessage(e));
        return;
    }
    ShowMessage(QStringLiteral("Ticket créé, merci !"), MessageKind::Information);
    accept();
}

void aMantisExecute(QWidget* mainWindow)
{
    const QString token = ReadUserConfigSecret(QStringLiteral("MantisToken"));
    if (token.isEmpty()) {
        ShowTextMessage(Err_YouMustConfigureAMantisToken.text() + QStringLiteral("[URL=")
                        + InstallationSetting(QStringLiteral("MantisHelpUrl"))
                        + QStringLiteral("]Cet article pourrait vous intéresser[/URL]"));
        return;
    }
    // The setting holds the tracker's base address, to which the path of the issue service is
    // added. The dialog lives on the stack, as exec returns only once it is closed.
    TFMantis w(mainWindow, InstallationSetting(QStringLiteral("BugTrackerUrl")) + QStringLiteral("/api/rest/issues"),
               token, QStringLiteral("Vesk 11"));
    w.exec();
}

} // namespace vesk
