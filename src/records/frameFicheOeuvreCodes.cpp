/*
 * Lists the codes of one work for editing and marks one of them as preferred or main. The query,
 * grid and navigator come from ListFrame; setWork makes the rows follow the sheet's work row, and
 * Open loads them for idoeu together with the third parties' names. The two marks take different
 * paths: the preferred code is set on the work row given to setWork, while the main code is
 * written through the connection and the list is then read again. Without a work row the
 * preferred-code buttons do nothing.
 */
#include "frameFicheOeuvreCodes.h"

#include "ShareChain.h"
#include "WorkDetails.h"

#include "shell/DataModule.h"
#include "shell/Prompter.h"

#include "platform/grid/DataGrid.h"
#include "platform/ui/ImageList.h"

#include <QAbstractButton>

namespace vesk {

namespace frameFicheOeuvreCodes {
VESK_RESOURCESTRING(frameFicheOeuvreCodes, Hint_AddCode, "Ajouter un code");
VESK_RESOURCESTRING(frameFicheOeuvreCodes, Hint_DeleteCode, "Supprimer le code sélectionné");
VESK_RESOURCESTRING(frameFicheOeuvreCodes, Hint_SetPreferred, "Définir le code sélectionné comme code préféré");
VESK_RESOURCESTRING(frameFicheOeuvreCodes, Hint_ClearPreferred, "Retirer le code préféré");
VESK_RESOURCESTRING(frameFicheOeuvreCodes, Hint_SetMain, "Définir comme code principal");
} // namespace frameFicheOeuvreCodes
using namespace frameFicheOeuvreCodes;

TfrmFicheOeuvreCodes::TfrmFicheOeuvreCodes(db::Connection& connection, QWidget* parent)
    : ListFrame(connection, parent),
      qThirdParties(connection, QStringLiteral("SELECT idthirdparty,nom FROM ThirdParty ORDER BY nom"))
{
    // The rows are read with a free statement, so the table and key that edits are written to have
    // to be named separately.
    query().setSql(QStringLiteral("SELECT co.* FROM codesoeuvres co WHERE idoeu=:idoeu ORDER BY idcodeoeuvre"));
    query().setUpdateTable(QStringLiteral("codesoeuvres"), {QStringLiteral("idcodeoeuvre")});
    m_grid->setKeyField(QStringLiteral("idcodeoeuvre"));
    // The columns are there from the start: the grid never shows the
    // statement's own field names.
    db::DataSet* types = DM ? &DM->vtWorkCodesTypes : nullptr;
    m_grid->setObjectName(QStringLiteral("gCodes"));
    // types is null when there is no DM, and the code type column then gets no lookup source. The
    // third parties' query is bound here but only opened in Open.
    setColumns({{"idcodeoeuvre", "N°", 50, true},
                {"codetype", "Type de code", 90, false, true, types, "codetype", "codetype"},
                {"ismain", "Principal", 60, true},
                {"code", "Code", 120},
                {"idthirdparty", "Tiers", 120, false, true, &qThirdParties, "idthirdparty", "nom"},
                {"titre", "Titre", 150},
                {"auteur", "Auteur", 120},
                {"albumref", "Album ref"},
                {"albumtitle", "Album title", 120},
                {"numpiste", "Num piste", 60},
                {"duree", QString::fromUtf8("Durée"), 60},
                {"anneefix", QString::fromUtf8("Année fixation"), 60},
                {"label", "Label"},
                {"interprete", QString::fromUtf8("Interprète"), 120},
                {"releasedate", "Date de sortie"},
                {"created", QString::fromUtf8("Créé"), 100, true},
                {"idimport", QString::fromUtf8("N° import"), 60, true},
                {"codetempo", "Code tempo"},
                {"signature", {}, 50, false, false},
                {"idoeu", {}, 50, false, false},
                {"creator", {}, 50, false, false}});
    m_nav->setButtons(
        {RecordNavigator::Insert, RecordNavigator::Delete, RecordNavigator::Post, RecordNavigator::Cancel},
        {{RecordNavigator::Insert, &Hint_AddCode}, {RecordNavigator::Delete, &Hint_DeleteCode}});
    // The navigator hands out the numbers of the custom buttons; they are kept because onButton
    // and updateButtons recognise the buttons by them.
    m_preferred = m_nav->addCustomButton(Hint_SetPreferred, ui::ImageList::Certificate);
    m_clear = m_nav->addCustomButton(Hint_ClearPreferred, ui::ImageList::Delete);
    m_main = m_nav->addCustomButton(Hint_SetMain, ui::ImageList::Edit);
    m_nav->onButton = [this](int button, bool& done) {
        if (button == RecordNavigator::Insert) {
            query().append();
            // The statement selects by idoeu, so a row stored without the work's id would be
            // missing from the list at the next load.
            query().setValue(u"idoeu", idoeu);
            // Setting done marks the press as handled here. Delete, Post and Cancel match no
            // branch and leave it as it came.
            done = true;
        } else if (button == m_preferred) {
            setPreferred();
            done = true;
        } else if (button == m_clear) {
            clearPreferred();
            done = true;
        } else if (button == m_main) {
            setMain();
            done = true;
        }
    };
    // A move to another row and a reload can both change whether there is a current row, so both
    // refresh the buttons.
    connect(&query(), &db::DataSet::currentRowChanged, this, [this] { updateButtons(); });
    connect(&query(), &db::DataSet::rowsReset, this, [this] { updateButtons(); });
    updateButtons();
}

void TfrmFicheOeuvreCodes::setWork(db::DataSet* work)
{
    m_work = work;
    query().setMaster(work, {QStringLiteral("idoeu")}, {QStringLiteral("idoeu")});
}

void TfrmFicheOeuvreCodes::Open()
{
    openFor(idoeu);
    try {
        // Opened in a try block of its own, after the codes, so a failure here is reported and the
        // buttons are still brought up to date.
        qThirdParties.open();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
    updateButtons();
}

PendingEdit TfrmFicheOeuvreCodes::pendingEdit()
{
    return {Msg_SaveCodesChanges, &query(), {QStringLiteral("idcodeoeuvre")}};
}

void TfrmFicheOeuvreCodes::updateButtons()
{
    const bool row = query().isActive() && query().recNo() >= 0;
    // The main button is not in this list: setMain does its own checks when it is pressed.
    for (int b : {m_preferred, m_clear})
        if (QAbstractButton* button = m_nav->button(b))
            button->setEnabled(row);
}

void TfrmFicheOeuvreCodes::setPreferred()
{
    if (!m_work || query().recNo() < 0)
        return;
    try {
        // The preferred code is passed as the code's own value, not as the row's id, and goes to
        // the work row rather than to this list.
        SetPreferredCode(*m_work, query().value(u"code"));
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void TfrmFicheOeuvreCodes::clearPreferred()
{
    if (!m_work || query().recNo() < 0)
        return;
    try {
        // A null value stands for no preferred code. The focused row has to exist but has no
        // influence on the result.
        SetPreferredCode(*m_work, QVariant());
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void TfrmFicheOeuvreCodes::setMain()
{
    if (!query().isActive() || query().isEmpty())
        return;
    try {
        // SetMainCode works from the row's id in the database, so a row still being edited must be
        // stored first. The post also comes before the type check: a refusal below leaves the
        // user's edit saved.
        if (query().isEditing())
            query().post();
        if (MainCodeIsUseless(query().text(u"codetype"))) {
            ShowMessage(Msg_UselessForThisCodeType);
            return;
        }
        SetMainCode(m_conn, idoeu, query().value(u"idcodeoeuvre").toInt());
        // The main mark was written past this query, so its loaded rows would go on showing the
        // old one.
        query().refresh();
    } catch (const std::exception& e) {
        ShowMessage(WorkLeftUnchangedText(e), MessageKind::Error);
    }
}

} // namespace vesk
