#include "FicheOeuvreRules.h"

#include "shell/FailureMessage.h"
#include "shell/Prompter.h"
#include "shell/Ravav32.h"

#include "platform/db/Transaction.h"

#include <QDateTime>
#include <QHash>

namespace vesk {

namespace FicheOeuvre {
VESK_RESOURCESTRING(FicheOeuvre, Cap_FicheOeuvre, "Fiche œuvre");
VESK_RESOURCESTRING(FicheOeuvre, Ask_SaveModificationsToThisWork,
                    "Enregistrer les modifications apportées à cette œuvre ?");
VESK_RESOURCESTRING(FicheOeuvre, Err_NothingSaved,
                    "Erreur : %s\r\nRien n'a été enregistré ; les modifications restent à enregistrer.");
} // namespace FicheOeuvre

void KeepFirstContractDate(db::DataSet& work)
{
    if (work.isNull(u"datepremiercontrat") && !work.isNull(u"datecontrat"))
        work.setValue(u"datepremiercontrat", work.value(u"datecontrat").toDateTime().date());
}

QString ActiveRightsTemplateValue()
{
    return QString::fromLatin1(WorkSheetName) + QStringLiteral("\\ActiveRightsTemplate");
}

QString RoyaltiesVGVisibleValue()
{
    return QString::fromLatin1(WorkSheetName) + QStringLiteral("\\RoyaltiesVGVisible");
}

QString DefaultTerritorySetting(const QString& workstationId)
{
    return workstationId + QStringLiteral(".defaultterritory");
}
QString ShowTreeSetting(const QString& workstationId)
{
    return workstationId + QStringLiteral(".showarbo");
}

namespace {
// What a data set held before its pending edit was saved, to make it
// pending again when the transaction is undone.
struct Saved {
    db::Query* ds;
    QStringList keyFields;
    bool inserted;
    QVariantList key;                // of an edited row
    QHash<QString, QVariant> values; // every field of the edit buffer
};

Saved snapshot(const PendingEdit& p)
{
    Saved s{p.dataSet, p.keyFields, p.dataSet->state() == db::DataSet::State::Insert, {}, {}};
    for (int f = 0; f < p.dataSet->fieldCount(); ++f)
        s.values.insert(p.dataSet->field(f).name, p.dataSet->value(f));
    if (!s.inserted)
        for (const QString& k : p.keyFields)
            s.key << p.dataSet->value(k);
    return s;
}

// The server forgot what the transaction wrote: the data set reads its rows
// again and takes the edit up where the user left it.
void makePendingAgain(const Saved& s)
{
    s.ds->refresh();
    if (s.inserted) {
        s.ds->append();
    } else if (!s.ds->locate(s.keyFields, s.key)) {
        return;
    } else {
        s.ds->edit();
    }
    for (auto it = s.values.constBegin(); it != s.values.constEnd(); ++it) {
        if (s.inserted && s.keyFields.contains(it.key(), Qt::CaseInsensitive))
            continue;
        if (s.ds->value(it.key()) != it.value() || s.ds->value(it.key()).isNull() != it.value().isNull())
            s.ds->setValue(it.key(), it.value());
    }
}
} // namespace

bool AskPendingEdits(db::Connection& connection, const QList<PendingEdit>& edits)
{
    db::TransactionGuard tx(connection);
    QList<Saved> saved;
    for (const PendingEdit& p : edits) {
        if (!p.dataSet || !p.dataSet->isEditing())
            continue;
        const Answer a = Ask(p.question, {Answer::Yes, Answer::No, Answer::Cancel}, MessageKind::Confirmation);
        if (a == Answer::Cancel) {
            tx.commit(); // what the user saved so far stays saved
            return false;
        }
        if (a == Answer::No) {
            p.dataSet->cancel();
            continue;
        }
        Saved s = snapshot(p);
        try {
            if (p.beforePost)
                p.beforePost();
            p.dataSet->post();
            saved << std::move(s);
        } catch (const std::exception& e) {
            tx.rollback();
            for (const Saved& earlier : std::as_const(saved)) {
                try {
                    makePendingAgain(earlier);
                } catch (const std::exception&) {
                    // the data set could not read its rows again: it shows them as stored
                }
            }
            Message m = FailureMessage(e);
            m.text = FicheOeuvre::Err_NothingSaved.format({m.text});
            ShowMessage(m);
            return false;
        }
    }
    tx.commit();
    return true;
}

} // namespace vesk
