/*
 * Lets the user merge two works through a modal dialog, choosing which one survives. Run refuses a
 * work paired with itself, then builds the dialog, whose constructor reads both entries once. From
 * then on the two entries stay put and AGarder alone decides which is kept and which is removed;
 * Removed and Kept are read again for each display and for the merge itself. The merge is
 * delegated to worktools::MergeWorks, with DoMerge wrapping it in a wait cursor and turning
 * exceptions into messages.
 */
#include "FusionOeuvres.h"

#include "platform/db/Error.h"
#include "platform/i18n/ResourceString.h"
#include "shell/FailureMessage.h"
#include "shell/Prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

namespace {
VESK_RESOURCESTRING(FusionnerOeuvres, Err_MergingWorkWithItself,
                    "Vous essayez de fusionner une oeuvre avec elle-même (probablement au sein d'un groupe, "
                    "ce qui est impossible.Utilisez plutôt la fonction \"Autres/Danger/Nettoyer les groupes "
                    "d'oeuvres\"");
VESK_RESOURCESTRING(FusionnerOeuvres, Msg_MergeDone, "Fusion effectuée.");
} // namespace

TFFusionOeuvres::TFFusionOeuvres(db::Connection& connection, QWidget* owner, int idoeu1, int idoeu2)
    : QDialog(owner), m_connection(connection)
{
    setObjectName(QStringLiteral("FFusionOeuvres"));
    setWindowTitle(QStringLiteral("Fusionner 2 oeuvres"));
    DesOeuvres[0] = worktools::ReadMergeEntry(m_connection, idoeu1);
    DesOeuvres[1] = worktools::ReadMergeEntry(m_connection, idoeu2);
    // Receives the ids in the same order as the entries above, so that its answer and the array
    // refer to the same works.
    AGarder = worktools::InitialEntryToKeep(idoeu1, idoeu2);

    auto* v = new QVBoxLayout(this);
    auto* notice = new QLabel(QStringLiteral("Vous allez fusionner 2 oeuvres. L'une sera supprimée, l'autré récupérera "
                                             "son/ses CoCv tout en conservant le(s) sien(s), les droits rattachés"),
                              this);
    notice->setWordWrap(true);
    v->addWidget(notice);
    auto* g = new QGridLayout;
    // A width of 0 means no limit: the title fields use it to fill the stretching column, while
    // codes and ids stay narrow.
    auto edit = [this](int width) {
        auto* e = new QLineEdit(this);
        e->setReadOnly(true);
        if (width > 0)
            e->setMaximumWidth(width);
        return e;
    };
    eDelCode = edit(140);
    eDelTitle = edit(0);
    eDelId = edit(80);
    eKeepCode = edit(140);
    eKeepTitle = edit(0);
    eKeepId = edit(80);
    g->addWidget(new QLabel(QStringLiteral("Œuvre à supprimer"), this), 0, 0);
    g->addWidget(eDelCode, 0, 1);
    g->addWidget(eDelTitle, 0, 2);
    g->addWidget(eDelId, 0, 3);
    bPermuter = new QPushButton(QStringLiteral("Permuter"), this);
    g->addWidget(bPermuter, 1, 2, Qt::AlignCenter);
    g->addWidget(new QLabel(QStringLiteral("Œuvre à conserver"), this), 2, 0);
    g->addWidget(eKeepCode, 2, 1);
    g->addWidget(eKeepTitle, 2, 2);
    g->addWidget(eKeepId, 2, 3);
    g->setColumnStretch(2, 1);
    v->addLayout(g);
    ckIgnoreCopyright = new QCheckBox(QStringLiteral("Ne pas recopier les informations de copyright"), this);
    ckIgnoreRoyalties = new QCheckBox(QStringLiteral("Ne pas recopier les informations de royalties"), this);
    v->addWidget(ckIgnoreCopyright);
    v->addWidget(ckIgnoreRoyalties);
    bFusionner = new QPushButton(QStringLiteral("Fusionner"), this);
    v->addWidget(bFusionner, 0, Qt::AlignRight);
    connect(bPermuter, &QPushButton::clicked, this, [this] { PermuterClick(); });
    connect(bFusionner, &QPushButton::clicked, this, [this] { FusionnerClick(); });
    resize(640, 260);
    // Must come after every field is created, since it writes into all six of them.
    showEntries();
}

void TFFusionOeuvres::showEntries()
{
    const worktools::MergeEntry& del = Removed();
    const worktools::MergeEntry& keep = Kept();
    eDelCode->setText(del.cocv);
    eDelTitle->setText(del.titrelong);
    eDelId->setText(QString::number(del.idoeu));
    eKeepCode->setText(keep.cocv);
    eKeepTitle->setText(keep.titrelong);
    eKeepId->setText(QString::number(keep.idoeu));
}

void TFFusionOeuvres::PermuterClick()
{
    // Swaps 1 and 2: 3 - 1 = 2 and 3 - 2 = 1. Any other value would break the toggle, so AGarder
    // must stay a 1-based choice. Nothing is read from the database again.
    AGarder = 3 - AGarder;
    showEntries();
}

// Returns true only when MergeWorks ends without throwing; a caught failure is shown here, so the
// caller need not report it.
bool TFFusionOeuvres::DoMerge(int keep, int remove, bool ignoreCopyright, bool ignoreRoyalties)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        worktools::MergeWorks(m_connection, keep, remove, ignoreCopyright, ignoreRoyalties);
    } catch (const db::Error& e) {
        // Override cursors stack, so each path out restores exactly once, and does so before the
        // message box, which would otherwise appear under the wait cursor.
        QApplication::restoreOverrideCursor();
        Message m = FailureMessage(e);
        // Only the text gets the prefix; whatever else FailureMessage put in the message is kept.
        m.text = QStringLiteral("Erreur: ") + m.text;
        ShowMessage(m);
        return false;
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        ShowMessage(QStringLiteral("Erreur: %1").arg(QString::fromUtf8(e.what())), MessageKind::Error);
        return false;
    }
    QApplication::restoreOverrideCursor();
    return true;
}

void TFFusionOeuvres::FusionnerClick()
{
    // Both ids are plain ints, so the compiler would not notice them exchanged: the kept work goes
    // first, the removed one second.
    if (DoMerge(Kept().idoeu, Removed().idoeu, ckIgnoreCopyright->isChecked(), ckIgnoreRoyalties->isChecked()))
        ShowMessage(Msg_MergeDone);
    accept();
}

void TFFusionOeuvres::Run(db::Connection& connection, int idoeu1, int idoeu2)
{
    // Checked before the dialog exists, so nothing is read for a pair such as 12 and 12.
    if (idoeu1 == idoeu2) {
        ShowMessage(Err_MergingWorkWithItself, MessageKind::Warning);
        return;
    }
    TFFusionOeuvres dialog(connection, QApplication::activeWindow(), idoeu1, idoeu2);
    dialog.exec();
}

} // namespace vesk
