/*
 * Shows a pivot on screen and lets the user rearrange it: four lists hold the fields of the areas,
 * and a table shows the computed text. A change made by a drop, a menu, a button or a double click
 * is first stored in the pivot, then refresh recomputes and redraws. The result in `shown` and the
 * number of heading lines must match the table, because double clicks and the spreadsheet export
 * map its lines back to them. The lists mirror the pivot's placement: fillLists writes them from
 * it, listsChanged does the reverse.
 */
#include "PivotView.h"

#include "platform/core/Failure.h"
#include "platform/db/DataSet.h"
#include "platform/i18n/ResourceString.h"
#include "platform/i18n/Translations.h"
#include "platform/spreadsheet/XlsxWriter.h"
#include "shell/Prompter.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

namespace {
VESK_RESOURCESTRING(PivotView, Cap_Filter, "Filtre");
VESK_RESOURCESTRING(PivotView, Cap_Rows, "Lignes");
VESK_RESOURCESTRING(PivotView, Cap_Columns, "Colonnes");
VESK_RESOURCESTRING(PivotView, Cap_Data, "Données");
VESK_RESOURCESTRING(PivotView, Cap_ExpandAll, "Tout ouvrir");
VESK_RESOURCESTRING(PivotView, Cap_CollapseAll, "Tout fermer");
VESK_RESOURCESTRING(PivotView, Cap_Options, "Options");
VESK_RESOURCESTRING(PivotView, Cap_ShowSubtotals, "Voir les sous-totaux");
VESK_RESOURCESTRING(PivotView, Cap_ShowGrandTotals, "Voir le total général");
VESK_RESOURCESTRING(PivotView, Cap_Empty, "(vide)");
VESK_RESOURCESTRING(PivotView, Err_CannotWrite, "Impossible d'écrire %s : %s");
// The index in these two arrays is also that of the labels and the lists, so their orders must
// stay the same.
const PivotArea kAreas[4] = {PivotArea::Filter, PivotArea::Row, PivotArea::Column, PivotArea::Data};
const i18n::ResourceString* const kAreaCaptions[4] = {&Cap_Filter, &Cap_Rows, &Cap_Columns, &Cap_Data};
} // namespace

void PivotView::applyCaptions()
{
    for (int a = 0; a < 4; ++a)
        areaLabels[a]->setText(*kAreaCaptions[a]);
    bOpenAll->setText(Cap_ExpandAll);
    bCloseAll->setText(Cap_CollapseAll);
    options->setText(Cap_Options);
    aSubtotals->setText(Cap_ShowSubtotals);
    aGrandTotals->setText(Cap_ShowGrandTotals);
}

PivotView::PivotView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pivot"));
    auto* areasRow = new QHBoxLayout;
    for (int a = 0; a < 4; ++a) {
        auto* box = new QVBoxLayout;
        areaLabels[a] = new QLabel(this);
        box->addWidget(areaLabels[a]);
        auto* list = new QListWidget(this);
        list->setObjectName(QStringLiteral("pivotArea%1").arg(a));
        list->setDragDropMode(QAbstractItemView::DragDrop);
        list->setDefaultDropAction(Qt::MoveAction);
        list->setMaximumHeight(90);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QListWidget::customContextMenuRequested, this,
                [this, list](const QPoint& at) { valuesMenu(list, at); });
        // A drop from one list to another inserts and removes in separate steps, so the lists are
        // read later, from the event loop, and the last reading sees both done. The m_filling test
        // must stay outside the timer: fillLists has already reset the flag when the timer fires.
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(list->model(), signal, this, [this] {
                if (!m_filling)
                    QTimer::singleShot(0, this, [this] { listsChanged(); });
            });
        areas[a] = list;
        box->addWidget(list);
        areasRow->addLayout(box);
    }
    bOpenAll = new QPushButton(this);
    bCloseAll = new QPushButton(this);
    options = new QToolButton(this);
    options->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(options);
    aSubtotals = menu->addAction(QString());
    aGrandTotals = menu->addAction(QString());
    applyCaptions();
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this] { applyCaptions(); });
    for (QAction* a : {aSubtotals, aGrandTotals}) {
        // Checked before the signal is connected, because the slot refreshes the table, which is
        // created further down. Both start checked, like the pivot's own defaults.
        a->setCheckable(true);
        a->setChecked(true);
        connect(a, &QAction::toggled, this, [this] {
            pivot.showSubtotals = aSubtotals->isChecked();
            pivot.showGrandTotals = aGrandTotals->isChecked();
            refresh();
        });
    }
    options->setMenu(menu);
    connect(bOpenAll, &QPushButton::clicked, this, [this] {
        pivot.expandAll();
        refresh();
    });
    connect(bCloseAll, &QPushButton::clicked, this, [this] {
        pivot.collapseAll();
        refresh();
    });
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(bOpenAll);
    buttons->addWidget(bCloseAll);
    buttons->addWidget(options);
    buttons->addStretch(1);
    areasRow->addLayout(buttons);

    table = new QTableWidget(this);
    table->setObjectName(QStringLiteral("pivotTable"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(20);
    // a double click on a heading opens or closes it
    connect(table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        // The table begins with the heading lines: with 2 of them, table row 5 is row heading 3. A
        // collapsed heading opens and a subtotal closes its group; the grand total and last-level
        // headings do nothing.
        const int at = row - m_headingLines;
        if (at < 0 || at >= shown.rows.size())
            return;
        const PivotHeading& h = shown.rows[at];
        if (h.collapsed)
            pivot.setCollapsed(true, h.values, false);
        else if (h.total && !h.values.isEmpty())
            pivot.setCollapsed(true, h.values, true);
        else
            return;
        // h refers into `shown`, which this call replaces, so it must not be used afterwards.
        refresh();
    });

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addLayout(areasRow);
    lay->addWidget(table, 1);
}

void PivotView::setSource(const db::DataSet* source)
{
    pivot.setSource(source);
    pivot.syncFields();
    fillLists();
    refresh();
}

// Must run before the data set goes away, since the pivot holds a pointer to it. syncFields is
// left out on purpose of keeping the placement: without a source it would remove every field.
void PivotView::detach()
{
    pivot.setSource(nullptr);
    shown = {};
    table->clear();
    table->setRowCount(0);
    table->setColumnCount(0);
}

void PivotView::fillLists()
{
    // Keeps the model signals raised by clearing and filling from being taken for a user's drop.
    m_filling = true;
    for (int a = 0; a < 4; ++a) {
        areas[a]->clear();
        for (const QString& f : pivot.area(kAreas[a])) {
            auto* item = new QListWidgetItem(f, areas[a]);
            item->setData(Qt::UserRole, f);
        }
    }
    m_filling = false;
}

// Each setArea without a position moves the field to the end, so going through the lists in order
// rebuilds the whole order: a list showing B, A appends B, then A.
void PivotView::listsChanged()
{
    // the lists as the user left them give each field its area and place
    for (int a = 0; a < 4; ++a)
        for (int i = 0; i < areas[a]->count(); ++i)
            pivot.setArea(areas[a]->item(i)->data(Qt::UserRole).toString(), kAreas[a]);
    refresh();
}

void PivotView::moveField(const QString& field, PivotArea area, int position)
{
    pivot.setArea(field, area, position);
    fillLists();
    refresh();
}

void PivotView::valuesMenu(QListWidget* list, const QPoint& at)
{
    QListWidgetItem* item = list->itemAt(at);
    if (!item)
        return;
    const QString field = item->data(Qt::UserRole).toString();
    const int index = pivot.fieldIndex(field);
    if (index < 0)
        return;
    QMenu menu(this);
    QSet<QString> hidden = pivot.fields()[index].hidden;
    // All the source's values are offered, the hidden ones unticked, so that they can be shown
    // again.
    for (const QString& v : pivot.values(field)) {
        QAction* a = menu.addAction(v.isEmpty() ? Cap_Empty.text() : v);
        a->setCheckable(true);
        a->setChecked(!hidden.contains(v));
        a->setData(v);
    }
    // exec returns null when the menu is dismissed. A chosen action has already toggled by then,
    // so its state is the new one.
    if (QAction* chosen = menu.exec(list->viewport()->mapToGlobal(at))) {
        const QString v = chosen->data().toString();
        if (chosen->isChecked())
            hidden.remove(v);
        else
            hidden.insert(v);
        pivot.setHiddenValues(field, hidden);
        refresh();
    }
}

void PivotView::refresh()
{
    shown = pivot.compute();
    const QList<QStringList> text = PivotAsText(shown);
    // PivotAsText writes one line per row heading after the heading lines, so the difference is
    // the number of heading lines.
    m_headingLines = int(text.size() - shown.rows.size());
    table->clear();
    table->setRowCount(int(text.size()));
    table->setColumnCount(text.isEmpty() ? 0 : int(text.first().size()));
    QFont bold = table->font();
    bold.setBold(true);
    for (int r = 0; r < text.size(); ++r) {
        const bool heading = r < m_headingLines;
        const bool total = !heading && shown.rows[r - m_headingLines].total;
        for (int c = 0; c < text[r].size(); ++c) {
            auto* item = new QTableWidgetItem(text[r][c]);
            const bool label = heading || c < std::max<qsizetype>(1, shown.rowFields.size());
            if (heading || total || (label && !heading))
                item->setFont(bold);
            if (heading)
                item->setBackground(QColor(230, 230, 230));
            else if (!label)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    }
    table->resizeColumnsToContents();
}

void PivotView::exportCsv(const QString& fileName)
{
    // every level shown, whatever is closed on screen
    PivotTable all = pivot;
    // Done on a copy, so the headings closed on screen stay closed.
    all.expandAll();
    QByteArray out;
    for (QStringList line : PivotAsText(all.compute())) {
        // Cells are not quoted, so a tab or a line break inside one would shift the columns or
        // split the line.
        for (QString& cell : line)
            cell.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
        out += line.join(u'\t').toUtf8() + "\r\n";
    }
    // QSaveFile replaces the target only on commit, so a failed write leaves an existing file as
    // it was.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit())
        throw Failure(Err_CannotWrite.format({fileName, f.errorString()}));
}

// Writes the result as last displayed, with collapsed headings left closed, unlike the text
// export.
void PivotView::exportXlsx(const QString& fileName)
{
    spreadsheet::XlsxWriter w;
    const int sheet = w.addSheet(QStringLiteral("Pivot"));
    const QList<QStringList> text = PivotAsText(shown);
    const int labels = int(std::max<qsizetype>(1, shown.rowFields.size()));
    spreadsheet::CellFormat bold;
    bold.bold = true;
    for (int r = 0; r < text.size(); ++r)
        for (int c = 0; c < text[r].size(); ++c) {
            const int at = r - m_headingLines;
            if (at >= 0 && c >= labels) {
                // Figures come from the cells rather than from the formatted text, so that they
                // stay numbers in the sheet. With 2 heading lines and 1 label column, r = 2 and c
                // = 3 read cells[0][2]. A null leaves the sheet's cell unwritten.
                const QVariant v = shown.cells[size_t(at)][size_t(c - labels)];
                if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong
                    || v.typeId() == QMetaType::Int)
                    w.writeNumber(sheet, r, c, v.toDouble(), {});
                else if (!v.isNull())
                    w.writeText(sheet, r, c, PivotTable::text(v));
            } else if (!text[r][c].isEmpty()) {
                w.writeText(sheet, r, c, text[r][c], bold);
            }
        }
    w.save(fileName);
}

} // namespace vesk
