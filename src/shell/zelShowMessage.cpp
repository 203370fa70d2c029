/*
 * Turns a small bracket markup into HTML and shows it in a modal window that closes on Ok.
 * ShowTextMessage passes its text through LabelMarkupToHtml before giving it to the label, so a
 * caller hands over raw markup, not HTML. Nothing is kept between calls except the compiled
 * patterns.
 */
#include "zelShowMessage.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace vesk {

QString LabelMarkupToHtml(const QString& text)
{
    // Escaping comes first: a typed less-than sign becomes an entity, while the tags added below
    // stay live. Done later, it would escape those tags too.
    QString html = text.toHtmlEscaped();
    // The CR LF pair goes before the lone LF, or a stray CR would remain. With no LF left, the dot
    // in the patterns also matches a text that spans lines.
    html.replace(QLatin1String("\r\n"), QLatin1String("<br>")).replace(u'\n', QLatin1String("<br>"));
    static const QList<QPair<QRegularExpression, QString>> rules{
        {QRegularExpression(QStringLiteral("\\[URL=([^\\]]*)\\](.*?)\\[/URL\\]"),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("<a href=\"\\1\">\\2</a>")},
        {QRegularExpression(QStringLiteral("\\[B\\](.*?)\\[/B\\]"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("<b>\\1</b>")},
        {QRegularExpression(QStringLiteral("\\[I\\](.*?)\\[/I\\]"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("<i>\\1</i>")},
        {QRegularExpression(QStringLiteral("\\[U\\](.*?)\\[/U\\]"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("<u>\\1</u>")},
        {QRegularExpression(QStringLiteral("\\[COLOR=([#A-Za-z0-9]+)\\](.*?)\\[/COLOR\\]"),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("<span style=\"color:\\1\">\\2</span>")},
    };
    for (const auto& [re, to] : rules)
        html.replace(re, to);
    return html;
}

void ShowTextMessage(const QString& text)
{
    QDialog w(QApplication::activeWindow());
    QWidget* main = QApplication::activeWindow();
    w.setWindowTitle(main ? main->windowTitle() : QCoreApplication::applicationName());
    auto* layout = new QVBoxLayout(&w);
    auto* Label1 = new QLabel(LabelMarkupToHtml(text), &w);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    // Rich text is forced: under automatic detection, a text with entities but no tag could show
    // its entities as typed.
    Label1->setTextFormat(Qt::RichText);
    Label1->setOpenExternalLinks(true);
    Label1->setWordWrap(true);
    layout->addWidget(Label1);
    auto* buttons = new QDialogButtonBox(&w);
    QPushButton* BOk = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    BOk->setDefault(true);
    QObject::connect(BOk, &QPushButton::clicked, &w, &QDialog::accept);
    layout->addWidget(buttons);
    w.exec();
}

} // namespace vesk
