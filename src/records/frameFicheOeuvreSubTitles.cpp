/*
 * Lists and edits the rows of subtitles that belong to one work, on the query, grid and navigator
 * inherited from ListFrame. The constructor sets the statement, the update table and its key. The
 * owner must set idoeu before Open(), which passes it to openFor; pendingEdit() pairs the query
 * with its key and the question about unsaved changes.
 */
#include "frameFicheOeuvreSubTitles.h"

#include "WorkDetails.h"

#include "platform/grid/DataGrid.h"

namespace vesk {

TfrmFicheOeuvreSubtitles::TfrmFicheOeuvreSubtitles(db::Connection& connection, QWidget* parent)
    : ListFrame(connection, parent)
{
    query().setSql(
        QStringLiteral("SELECT idsubtitle, title, idoeu FROM subtitles WHERE idoeu=:idoeu ORDER BY idsubtitle"));
    query().setUpdateTable(QStringLiteral("subtitles"), {QStringLiteral("idsubtitle")});
    m_grid->setKeyField(QStringLiteral("idsubtitle"));
    m_nav->setButtons({RecordNavigator::Insert, RecordNavigator::Delete, RecordNavigator::Post, RecordNavigator::Cancel,
                       RecordNavigator::Refresh});
    m_nav->onButton = [this](int button, bool& done) {
        if (button == RecordNavigator::Insert) {
            query().append();
            // Read at the click, not when the handler is built, so the new row joins the work
            // shown then.
            query().setValue(u"idoeu", idoeu);
            done = true;
        }
    };
    m_grid->setObjectName(QStringLiteral("gSubtitles"));
    setColumns({{"idsubtitle", "idSubtitle", 70, true}, {"title", "Title", 400}, {"idoeu", {}, 50, true, false}});
}

void TfrmFicheOeuvreSubtitles::setMaster(db::DataSet* work)
{
    query().setMaster(work, {QStringLiteral("idoeu")}, {QStringLiteral("idoeu")});
}

void TfrmFicheOeuvreSubtitles::Open()
{
    openFor(idoeu);
}

PendingEdit TfrmFicheOeuvreSubtitles::pendingEdit()
{
    return {frameFicheOeuvreSubTitles::Msg_SaveSubtitlesChanges, &query(), {QStringLiteral("idsubtitle")}};
}

} // namespace vesk
