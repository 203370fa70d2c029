/*
 * Builds a bar of buttons that act on a data set, with a label for the record position. A press
 * goes through click(), which asks the owner's handler first and then runs the standard action.
 * Signals of the data set lead back to updateState(), which enables the standard buttons and
 * rewrites the label. Buttons are looked up by number: the standard ones lie below Custom, the
 * owner's start at it. Texts that came from resource strings are also kept in m_hints, so that a
 * language change can renew them.
 */
#include "DataNavigator.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/i18n/Translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace vesk::grid {

namespace {
VESK_RESOURCESTRING(DataNavigator, Hint_Insert, "Ajouter");
VESK_RESOURCESTRING(DataNavigator, Hint_Delete, "Supprimer");
VESK_RESOURCESTRING(DataNavigator, Hint_Edit, "Modifier");
VESK_RESOURCESTRING(DataNavigator, Hint_Post, "Valider");
VESK_RESOURCESTRING(DataNavigator, Hint_Cancel, "Annuler");
VESK_RESOURCESTRING(DataNavigator, Hint_Refresh, "Actualiser");
VESK_RESOURCESTRING(DataNavigator, Msg_Reading, " (lecture…)");
} // namespace

DataNavigator::DataNavigator(QWidget* parent) : QWidget(parent), m_bar(new QHBoxLayout(this))
{
    m_bar->setContentsMargins(0, 0, 0, 0);
    m_bar->setSpacing(1);
    const std::pair<int, const i18n::ResourceString*> standard[] = {{Insert, &Hint_Insert}, {Delete, &Hint_Delete},
                                                                    {Edit, &Hint_Edit},     {Post, &Hint_Post},
                                                                    {Cancel, &Hint_Cancel}, {Refresh, &Hint_Refresh}};
    for (const auto& [number, hint] : standard) {
        makeButton(number, hint->text(), {});
        m_hints.insert(number, hint);
    }
    m_bar->addStretch();
    m_info = new QLabel(this);
    m_bar->addWidget(m_info);
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, &DataNavigator::applyHints);
    updateState();
}

// Renews only the buttons that have an entry in m_hints; a text given as a plain QString stays as
// it is.
void DataNavigator::applyHints()
{
    for (auto it = m_hints.cbegin(); it != m_hints.cend(); ++it)
        if (QAbstractButton* b = button(it.key())) {
            b->setToolTip(it.value()->text());
            b->setText(it.value()->text());
        }
    updateState(); // its count and reading state
}

QAbstractButton* DataNavigator::makeButton(int number, const QString& hint, const QIcon& icon)
{
    auto* b = new QToolButton(this);
    b->setText(hint);
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    b->setAutoRaise(true);
    connect(b, &QToolButton::clicked, this, [this, number] { click(number); });
    // Owner's buttons go after the standard ones, before the stretch.
    m_bar->insertWidget(int(m_buttons.size()), b);
    // Must follow the insertion above, because the map's size is the layout position: the six
    // standard buttons take 0 to 5, the first owner's button takes 6 and pushes the stretch to 7.
    m_buttons.insert(number, b);
    return b;
}

void DataNavigator::setDataSet(db::DataSet* dataSet)
{
    // Drops every connection from the old data set to this object, so it can no longer change the
    // bar.
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = dataSet;
    if (m_ds) {
        connect(m_ds, &db::DataSet::stateChanged, this, &DataNavigator::updateState);
        connect(m_ds, &db::DataSet::rowsReset, this, &DataNavigator::updateState);
        connect(m_ds, &db::DataSet::currentRowChanged, this, &DataNavigator::updateState);
        connect(m_ds, &db::DataSet::rowInserted, this, &DataNavigator::updateState);
        connect(m_ds, &db::DataSet::rowRemoved, this, &DataNavigator::updateState);
        connect(m_ds, &db::DataSet::rowsAppended, this, &DataNavigator::updateState);
        // Only a Query reads on in the background; without this signal the reading mark could stay
        // in the label after the last row.
        if (auto* q = qobject_cast<db::Query*>(m_ds.data()))
            connect(q, &db::Query::readingFinished, this, &DataNavigator::updateState);
    }
    updateState();
}

// Owner's buttons keep their visibility whatever the list holds.
void DataNavigator::setButtons(const QList<int>& buttons)
{
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it)
        if (it.key() < Custom)
            it.value()->setVisible(buttons.contains(it.key()));
}

void DataNavigator::setHint(int number, const i18n::ResourceString& hint)
{
    setHint(number, hint.text());
    // Has to come after the call above, which removes the entry for this number. The address is
    // kept, so the resource string must outlive its entry.
    m_hints.insert(number, &hint);
}

void DataNavigator::setHint(int number, const QString& hint)
{
    // Otherwise the next language change would put the old resource text back.
    m_hints.remove(number);
    if (QAbstractButton* b = button(number)) {
        b->setToolTip(hint);
        b->setText(hint);
    }
}

void DataNavigator::setIcon(int number, const QIcon& icon)
{
    if (auto* b = qobject_cast<QToolButton*>(button(number))) {
        b->setIcon(icon);
        b->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    }
}

int DataNavigator::addButton(const QString& hint, const QIcon& icon)
{
    // The result counts from Custom, while button(), setHint(), setIcon() and the handler take the
    // full number: index 2 is button Custom + 2.
    const int index = m_custom++;
    makeButton(Custom + index, hint, icon);
    updateState();
    return index;
}

int DataNavigator::addButton(const i18n::ResourceString& hint, const QIcon& icon)
{
    const int index = addButton(hint.text(), icon);
    m_hints.insert(Custom + index, &hint);
    return index;
}

QAbstractButton* DataNavigator::button(int number) const
{
    return m_buttons.value(number);
}

void DataNavigator::setInfoVisible(bool on)
{
    m_infoVisible = on;
    m_info->setVisible(on);
}

// The handler runs even without an active data set, and can set its second argument to true to
// replace the standard action. Owner's buttons have no other action than the handler.
void DataNavigator::click(int number)
{
    bool handled = false;
    if (m_handler)
        m_handler(number, handled);
    if (handled || number >= Custom || !m_ds || !m_ds->isActive())
        return;
    try {
        switch (number) {
        case Insert: m_ds->append(); break;
        case Delete:
            // A row still being inserted is dropped by cancelling, without the confirmation; for
            // other rows an unset m_confirmDelete means no question.
            if (m_ds->state() == db::DataSet::State::Insert)
                m_ds->cancel();
            else if (!m_ds->isEmpty() && (!m_confirmDelete || m_confirmDelete()))
                m_ds->deleteRecord();
            break;
        case Edit:
            if (!m_ds->isEmpty())
                m_ds->edit();
            break;
        case Post:
            if (m_ds->isEditing())
                m_ds->post();
            break;
        case Cancel: m_ds->cancel(); break;
        case Refresh:
            if (auto* q = qobject_cast<db::Query*>(m_ds.data()))
                q->refresh();
            break;
        default: break;
        }
    } catch (const db::Error& e) {
        // Only db::Error ends here as a signal; the buttons are then brought up to date as after a
        // success.
        Q_EMIT failed(e.message());
    }
    updateState();
}

void DataNavigator::updateState()
{
    const bool active = m_ds && m_ds->isActive();
    const bool editing = active && m_ds->isEditing();
    const bool hasRow = active && !m_ds->isEmpty();
    auto set = [this](int number, bool on) {
        if (QAbstractButton* b = button(number))
            b->setEnabled(on);
    };
    set(Insert, active);
    set(Delete, hasRow || editing);
    set(Edit, hasRow && !editing);
    set(Post, editing);
    set(Cancel, editing);
    set(Refresh, active && !editing);
    m_info->setVisible(m_infoVisible);
    QString info;
    if (active) {
        // recNo() counts from zero: 4 with 12 rows shows "5 / 12".
        info = QStringLiteral("%1 / %2").arg(m_ds->recNo() + 1).arg(m_ds->rowCount());
        // rows still coming: the count so far
        if (auto* q = qobject_cast<db::Query*>(m_ds.data()); q && q->isReading())
            info += Msg_Reading.text();
    }
    m_info->setText(info);
}

} // namespace vesk::grid
