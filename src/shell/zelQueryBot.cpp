/*
 * Runs data checks described in an XML file and lists how many defects each finds, with buttons
 * for the remedies. Setup stores the connection, the key and the callback, then LoadTests reads
 * the file into m_checks and m_actions, tied together by the test number. bTesterClick runs the
 * queries and sorts the checks by result, and RunAction carries out the action behind a button.
 * showChecks rebuilds the table from the two lists, which alone hold the state. Setup must come
 * before a test or an action, since PgCnx is set there.
 */
#include "zelQueryBot.h"

#include "FailureMessage.h"
#include "Prompter.h"

#include "platform/core/Ansi.h"
#include "platform/core/Failure.h"
#include "platform/i18n/ResourceString.h"
#include "platform/i18n/Translations.h"

#include <QApplication>
#include <QDomDocument>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {

VESK_RESOURCESTRING(zelQueryBot, Msg_PressStart, "Appuyez sur \"Tester\"");
VESK_RESOURCESTRING(zelQueryBot, ask_reallyexecuteoperation, "Voulez-vous vraiment exécuter cette opération ?");
VESK_RESOURCESTRING(zelQueryBot, info_rowsaffected, "%d ligne(s) affectée(s)");
namespace {
VESK_RESOURCESTRING(zelQueryBot, Cap_Query, "Requête");
VESK_RESOURCESTRING(zelQueryBot, Cap_Defects, "Défauts");
VESK_RESOURCESTRING(zelQueryBot, Cap_Actions, "Actions");
VESK_RESOURCESTRING(zelQueryBot, Cap_Reload, "Recharger");
VESK_RESOURCESTRING(zelQueryBot, Cap_Test, "Tester");
} // namespace

namespace {
// Single-byte texts cut to their width, as the lists hold them.
QString cut(const QString& text, int width)
{
    return throughAnsi(text).left(width);
}

// In English the attribute with the suffix "_en" is taken when present, even if empty; otherwise
// the plain one serves, so a rule without a translation still shows its text.
QString localized(const QDomElement& e, const QString& attribute, bool english)
{
    const QString en = attribute + QStringLiteral("_en");
    return english && e.hasAttribute(en) ? e.attribute(en) : e.attribute(attribute);
}
} // namespace

TfrmQueryBot::TfrmQueryBot(QWidget* parent) : QWidget(parent)
{
    auto* v = new QVBoxLayout(this);
    vTests = new QTableWidget(0, 4, this);
    vTests->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vTests->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    vTests->verticalHeader()->hide();
    v->addWidget(vTests, 1);
    lErrors = new QLabel(this);
    v->addWidget(lErrors);
    auto* buttons = new QHBoxLayout;
    BReload = new QPushButton(this);
    bTester = new QPushButton(this);
    applyCaptions();
    buttons->addWidget(BReload);
    buttons->addStretch();
    buttons->addWidget(bTester);
    v->addLayout(buttons);
    connect(BReload, &QPushButton::clicked, this, [this] { LoadTests(); });
    connect(bTester, &QPushButton::clicked, this, [this] { bTesterClick(); });
    // A rules file gone missing is shown; the other windows still follow
    // the switch.
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this] {
        applyCaptions();
        // The label holds either the prompt or the row count of an action. The prompt alone can be
        // put in the new language, so a count is left standing.
        if (m_promptShown)
            lErrors->setText(Msg_PressStart.text());
        // Names and hints are picked by language while the file is read, so a switch reads it
        // again, which also drops the results of the last test. Before Setup there is no file to
        // read.
        if (initialized)
            ShowFailures([this] { LoadTests(); });
    });
}

void TfrmQueryBot::applyCaptions()
{
    // The texts are looked up at each call, so calling this again after a language switch is
    // enough to translate them.
    vTests->setHorizontalHeaderLabels({Cap_Query.text(), QString(), Cap_Defects.text(), Cap_Actions.text()});
    BReload->setText(Cap_Reload);
    bTester->setText(Cap_Test);
}

void TfrmQueryBot::Setup(db::Connection& connection, const QString& fileName, const QString& keyFieldName, int keyValue,
                         TQueryBot_CteCallback callback)
{
    // Kept as a pointer: the connection must outlive this widget or its next Setup.
    PgCnx = &connection;
    RuleFilesName = fileName;
    KeyFieldName = keyFieldName;
    KeyValue = keyValue;
    OnQueryBotCte = std::move(callback);
    // Set before LoadTests, which can raise: a later language switch then tries the file again.
    initialized = true;
    lErrors->setText(Msg_PressStart.text());
    m_promptShown = true;
    LoadTests();
}

void TfrmQueryBot::LoadTests()
{
    // Emptied before the file is opened, so when it cannot be read the table is shown empty and no
    // button of the former rules remains.
    m_checks.clear();
    m_actions.clear();
    QFile f(RuleFilesName);
    if (!f.open(QIODevice::ReadOnly)) {
        showChecks();
        throw Failure(QStringLiteral("%1 : %2").arg(RuleFilesName, f.errorString()));
    }
    QDomDocument doc;
    doc.setContent(&f); // a malformed file gives what could be read
    const bool english = i18n::Translations::instance().language() == u"en";
    // Both counters run over the whole file. An action's number is thus unique among all checks,
    // and RunAction needs nothing else to find it.
    int i = 0, j = 0;
    for (QDomElement q = doc.documentElement().firstChildElement(QStringLiteral("query")); !q.isNull();
         q = q.nextSiblingElement(QStringLiteral("query"))) {
        QueryBotCheck check;
        check.TestID = ++i;
        for (QDomElement s = q.firstChildElement(QStringLiteral("search")); !s.isNull();
             s = s.nextSiblingElement(QStringLiteral("search"))) { // the last one wins
            check.QueryName = cut(localized(s, QStringLiteral("name"), english), 100);
            check.Hint = cut(localized(s, QStringLiteral("hint"), english), 200);
            check.querySQL = s.text();
        }
        for (QDomElement a = q.firstChildElement(QStringLiteral("action")); !a.isNull();
             a = a.nextSiblingElement(QStringLiteral("action"))) {
            QueryBotAction action;
            action.id = ++j;
            action.testid = check.TestID;
            action.caption = cut(localized(a, QStringLiteral("caption"), english), 30);
            action.hint = cut(localized(a, QStringLiteral("hint"), english), 200);
            action.sql = a.text();
            action.type = cut(a.attribute(QStringLiteral("type")), 20);
            if (a.hasAttribute(QStringLiteral("param")))
                action.param = cut(a.attribute(QStringLiteral("param")), 200);
            m_actions << action;
        }
        // A query without a name gets no row. It has used up its number all the same, so its
        // actions match no other check and do not appear.
        if (!check.QueryName.trimmed().isEmpty())
            m_checks << check;
    }
    showChecks();
}

void TfrmQueryBot::bindKey(db::Query& q) const
{
    // A check that does not use the key is run as it is.
    if (!KeyFieldName.isEmpty() && q.hasParam(KeyFieldName))
        q.setParam(KeyFieldName, KeyValue);
}

void TfrmQueryBot::bTesterClick()
{
    // Reset first, so that checks not reached because of an error show no icon instead of an old
    // result.
    for (QueryBotCheck& c : m_checks) {
        c.TestIcon = -1;
        c.TestResult = 0;
    }
    try {
        for (QueryBotCheck& c : m_checks) {
            // Lets the window repaint between two queries.
            QCoreApplication::processEvents();
            db::Query qSearch(*PgCnx, c.querySQL);
            bindKey(qSearch);
            qSearch.open();
            // The query is expected to give its count in a column named "cnt". No row counts as
            // zero, and below a negative count does too.
            const int n = qSearch.isEmpty() ? 0 : qSearch.value(u"cnt").toInt();
            c.TestIcon = n > 0 ? 1 : 0;
            c.TestResult = n > 0 ? n : 0;
        }
    } catch (const db::Error& e) {
        ShowMessage(FailureMessage(e)); // the run stops there
    }
    // The most defects come first and equal counts keep their order: 0, 3, 0, 5 becomes 5, 3, 0,
    // 0. The actions follow their check, as they are matched by test number and not by row.
    std::stable_sort(m_checks.begin(), m_checks.end(),
                     [](const QueryBotCheck& a, const QueryBotCheck& b) { return a.TestResult > b.TestResult; });
    showChecks();
    vTests->setCurrentCell(0, 0);
}

void TfrmQueryBot::RunAction(int actionId)
{
    const auto it = std::find_if(m_actions.cbegin(), m_actions.cend(),
                                 [actionId](const QueryBotAction& a) { return a.id == actionId; });
    if (it == m_actions.cend()) {
        ShowMessage(QStringLiteral("vt2/action introuvable ?!?"), MessageKind::Error);
        return;
    }
    // An action of this type is handed to the owner's callback with its parameter and SQL; nothing
    // is run here.
    if (it->type == u"cte") {
        if (!OnQueryBotCte) {
            ShowMessage(QStringLiteral("OnQueryBotCte not assigned !"), MessageKind::Error);
            return;
        }
        OnQueryBotCte(this, it->param, it->sql);
    } else if (it->type == u"exec") {
        // The action's own hint heads the question, and an answer other than Yes leaves the data
        // untouched.
        if (Ask(it->hint + QStringLiteral("\r\n") + ask_reallyexecuteoperation.text(), {Answer::Yes, Answer::Cancel},
                MessageKind::Warning)
            != Answer::Yes)
            return;
        try {
            db::Query qFix(*PgCnx, it->sql);
            bindKey(qFix);
            // exec returns the number of rows affected, shown in place of the prompt. The counts
            // in the table stay as they were until the next test.
            lErrors->setText(info_rowsaffected.format({QString::number(qFix.exec())}));
            m_promptShown = false;
        } catch (const db::Error& e) {
            ShowMessage(FailureMessage(e));
        }
    } else {
        ShowMessage(QStringLiteral("Unknown action type %1").arg(it->type), MessageKind::Error);
    }
}

void TfrmQueryBot::showChecks()
{
    // The action buttons of a former reading go at once, not at the next
    // turn of the event loop.
    for (int r = 0; r < vTests->rowCount(); ++r)
        if (QWidget* old = vTests->cellWidget(r, 3)) {
            vTests->removeCellWidget(r, 3);
            // The table would delete a removed cell widget later, through the event loop. Deleting
            // it here also cancels that pending deletion.
            delete old;
        }
    vTests->setRowCount(int(m_checks.size()));
    for (int r = 0; r < int(m_checks.size()); ++r) {
        const QueryBotCheck& c = m_checks[r];
        auto* name = new QTableWidgetItem(c.QueryName);
        name->setToolTip(c.Hint);
        vTests->setItem(r, 0, name);
        auto* icon = new QTableWidgetItem;
        // -1 means not tested and leaves the cell blank; 0 shows the tick and 1 the warning.
        if (c.TestIcon >= 0)
            icon->setIcon(
                style()->standardIcon(c.TestIcon == 0 ? QStyle::SP_DialogApplyButton : QStyle::SP_MessageBoxWarning));
        vTests->setItem(r, 1, icon);
        auto* count = new QTableWidgetItem(QString::number(c.TestResult));
        count->setTextAlignment(Qt::AlignCenter);
        vTests->setItem(r, 2, count);
        auto* cell = new QWidget(vTests);
        auto* h = new QHBoxLayout(cell);
        h->setContentsMargins(0, 0, 0, 0);
        for (const QueryBotAction& a : m_actions) {
            if (a.testid != c.TestID)
                continue;
            auto* b = new QToolButton(cell);
            b->setText(a.caption);
            b->setToolTip(a.hint);
            // Eight pixels per character at least: a caption of 10 characters gets 80.
            b->setMinimumWidth(8 * int(a.caption.size()));
            // The number is copied for the handler, since a reference to the action would dangle
            // once LoadTests refills the list.
            const int id = a.id;
            connect(b, &QToolButton::clicked, this, [this, id] { RunAction(id); });
            h->addWidget(b);
        }
        h->addStretch();
        // The table takes ownership of the cell, and its buttons go with it.
        vTests->setCellWidget(r, 3, cell);
    }
}

} // namespace vesk
