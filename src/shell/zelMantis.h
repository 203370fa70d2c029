#pragma once
// Filing an issue in the maker's bug tracker: the issue as JSON, posted over
// HTTPS with the user's API token.

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vesk {

// The issue's strings as JSON: the toolkit's JsonEscape.
QString EscapeJsonText(const QString& text);
// Standard Base64 in lines of 76 characters separated by CR LF.
QString EncodeBase64(const QByteArray& bytes);

struct IssueFields {
    QString subject;
    QString description; // lines ended by CR LF
    int severity = 50;
    int priority = 30;
    bool isPrivate = false;
    QString attachment; // the file name as typed; ignored when no such file
};
// The request body; raises Failure when the attachment cannot be read.
QByteArray BuildIssueBody(const IssueFields& f, const QString& project);
// The tracker's trust anchors: the PEM of the installation setting
// "BugTrackerCAFile", else the system's.
QByteArray BugTrackerRootCertificates();

class TFMantis : public QDialog {
    Q_OBJECT
public:
    TFMantis(QWidget* owner, const QString& url, const QString& token, const QString& project);

    QLineEdit* ESujet;
    QPlainTextEdit* EDescriptif;
    QComboBox* cbSeverity;
    QComboBox* cbPriority;
    QLineEdit* EPieceJointe1;
    QCheckBox* ckPrivate;
    QPushButton* BCreate;

    void BCreateClick();
    void EPieceJointe1PropertiesButtonClick();

private:
    QString Url, Token, Project;
};

// The main window's action: the window, or the message that a token is needed.
void aMantisExecute(QWidget* mainWindow);

} // namespace vesk
