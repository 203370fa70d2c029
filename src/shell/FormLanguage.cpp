/*
 * Puts the texts of the current interface language on a window's captions, tooltips, tabs and
 * grids, and again at each language change. FollowInterfaceLanguage connects a window once;
 * TranslateFormCaptions then walks its children and looks up keys built from the form class and
 * the object names. The first replacement of a text stores the original beside it, which is how
 * the default language gets its captions back. Objects need their names before that walk, so
 * NameFormLabels is of use only when called earlier.
 */
#include "FormLanguage.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/VerticalGrid.h"
#include "platform/i18n/Translations.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>

namespace vesk {

namespace {

// The text the window gave a property, kept beside it the first time a
// translation replaces it.
QByteArray keptName(const char* property)
{
    // One store per property, for example "veskFrench_toolTip", so an object's caption and tooltip
    // keep separate originals.
    return QByteArrayLiteral("veskFrench_") + property;
}

// Sets one text property of `o` from `key`, keeping the window's own text
// for French and for a language without that key.
void translate(QObject* o, const char* property, const QString& key, const QString& language)
{
    const i18n::Translations& t = i18n::Translations::instance();
    const QByteArray kept = keptName(property);
    const QVariant original = o->property(kept.constData());
    const QString text = t.text(language, key);
    if (!text.isEmpty()) {
        // Saved only once: at a second language change the property already holds a translation,
        // which would otherwise overwrite the original.
        if (!original.isValid())
            o->setProperty(kept.constData(), o->property(property));
        o->setProperty(property, text);
    } else if (original.isValid() && language == i18n::Translations::defaultLanguage()) {
        o->setProperty(property, original);
    }
}

const char* captionProperty(QObject* o)
{
    // Other kinds of object get nullptr, and the caller then leaves their caption alone but may
    // still set a tooltip.
    if (qobject_cast<QAbstractButton*>(o) || qobject_cast<QLabel*>(o) || qobject_cast<QAction*>(o))
        return "text";
    if (qobject_cast<QGroupBox*>(o) || qobject_cast<QMenu*>(o))
        return "title";
    return nullptr;
}

// Tab captions are the pages' texts: the key is the page's name.
void translateTabs(QTabWidget* tabs, const QString& prefix, const QString& language)
{
    const i18n::Translations& t = i18n::Translations::instance();
    for (int i = 0; i < tabs->count(); ++i) {
        QWidget* page = tabs->widget(i);
        if (!page || page->objectName().isEmpty())
            continue;
        const QString key = prefix + page->objectName() + QStringLiteral(".Caption");
        // The original is kept on the page and not by tab index, so it stays with its caption when
        // tabs are moved or inserted.
        const QVariant original = page->property("veskFrench_tab");
        const QString text = t.text(language, key);
        if (!text.isEmpty()) {
            if (!original.isValid())
                page->setProperty("veskFrench_tab", tabs->tabText(i));
            tabs->setTabText(i, text);
        } else if (original.isValid() && language == i18n::Translations::defaultLanguage()) {
            tabs->setTabText(i, original.toString());
        }
    }
}

// Rows of a vertical grid: the key is the row's name.
void translateRows(grid::VerticalGrid* grid, const QString& prefix, const QString& language)
{
    const i18n::Translations& t = i18n::Translations::instance();
    for (QTreeWidgetItem* item : grid->allRows()) {
        const grid::VerticalRow* row = grid->rowOf(item);
        if (!row || row->name.isEmpty())
            continue;
        const QString text = t.text(language, prefix + row->name + QStringLiteral(".Caption"));
        // Tree items are not QObjects and have no dynamic properties, so the original goes into
        // the item's data under this role. Other code must leave the role unused on these items.
        const QVariant original = item->data(0, Qt::UserRole + 77);
        if (!text.isEmpty()) {
            if (!original.isValid())
                item->setData(0, Qt::UserRole + 77, item->text(0));
            grid->setRowCaption(row->name, text);
        } else if (original.isValid() && language == i18n::Translations::defaultLanguage()) {
            grid->setRowCaption(row->name, original.toString());
        }
    }
}

// Column captions of a data grid: the key is the grid's name and the
// column's field.
void translateColumns(grid::DataGrid* grid, const QString& prefix, const QString& language)
{
    const i18n::Translations& t = i18n::Translations::instance();
    // Columns have no properties of their own here, so one map on the grid holds the originals by
    // field name. This is a copy, which is why it is written back at the end when something was
    // added.
    QVariantMap kept = grid->property("veskFrench_columns").toMap();
    bool changed = false;
    for (const grid::GridColumn& c : grid->columns()) {
        if (c.field.isEmpty())
            continue;
        // Grid "gridWorks" with field "title" in a form of class "TWorks" reads the key
        // "@TWorks.gridWorks.title.Caption".
        const QString text =
            t.text(language, prefix + grid->objectName() + u'.' + c.field + QStringLiteral(".Caption"));
        if (!text.isEmpty()) {
            if (!kept.contains(c.field)) {
                kept.insert(c.field, c.caption);
                changed = true;
            }
            grid->setColumnCaption(c.field, text);
        } else if (kept.contains(c.field) && language == i18n::Translations::defaultLanguage()) {
            grid->setColumnCaption(c.field, kept.value(c.field).toString());
        }
    }
    if (changed)
        grid->setProperty("veskFrench_columns", kept);
}

QString formClass(QWidget* window)
{
    // a window opened otherwise than by its registered name says whose
    // captions it shows (an existing quote shows those of a new quote)
    const QString captions = window->property("veskCaptionClass").toString();
    if (!captions.isEmpty())
        return captions;
    const QString registered = window->property("veskFormClass").toString();
    if (!registered.isEmpty())
        return registered;
    const QString name = QString::fromLatin1(window->metaObject()->className());
    // "vesk::TWorks" gives "TWorks"; without a colon lastIndexOf returns -1, so mid(0) keeps the
    // whole name.
    return name.mid(name.lastIndexOf(u':') + 1); // without its namespace
}

} // namespace

void TranslateFormCaptions(QWidget* window)
{
    const QString language = i18n::Translations::instance().language();
    const QString prefix = u'@' + formClass(window) + u'.';
    translate(window, "windowTitle", prefix + QStringLiteral("Caption"), language);
    // The search is recursive, so objects nested in panels and tab pages are found as well, and
    // they all share the window's prefix.
    QList<QObject*> all = window->findChildren<QObject*>();
    for (QObject* o : std::as_const(all)) {
        if (auto* tabs = qobject_cast<QTabWidget*>(o))
            translateTabs(tabs, prefix, language);
        if (auto* grid = qobject_cast<grid::VerticalGrid*>(o))
            translateRows(grid, prefix, language);
        // The grid's name is part of its column keys, so an unnamed data grid is skipped; tabs and
        // vertical grids use the names of their pages and rows and need none.
        if (auto* grid = qobject_cast<grid::DataGrid*>(o); grid && !grid->objectName().isEmpty())
            translateColumns(grid, prefix, language);
        if (o->objectName().isEmpty())
            continue;
        // A button "btnOk" in a form of class "TWorks" reads "@TWorks.btnOk.Caption" for its text
        // and "@TWorks.btnOk.Hint" for its tooltip.
        const QString key = prefix + o->objectName();
        if (const char* property = captionProperty(o))
            translate(o, property, key + QStringLiteral(".Caption"), language);
        if (qobject_cast<QWidget*>(o) || qobject_cast<QAction*>(o))
            translate(o, "toolTip", key + QStringLiteral(".Hint"), language);
    }
}

void FollowInterfaceLanguage(QWidget* window)
{
    // A second call must not connect again, or each language change would translate the window
    // once per call.
    if (window->property("veskFollowsLanguage").toBool())
        return;
    window->setProperty("veskFollowsLanguage", true);
    // In the default language the captions the window was built with stand until the language
    // changes.
    if (i18n::Translations::instance().language() != i18n::Translations::defaultLanguage())
        TranslateFormCaptions(window);
    // The window is also the connection's context object, so Qt drops the connection when it is
    // destroyed and the captured pointer is not used after that.
    QObject::connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, window,
                     [window] { TranslateFormCaptions(window); });
}

void NameFormLabels(QFormLayout* form, const QString& prefix)
{
    for (int row = 0; row < form->rowCount(); ++row) {
        QLayoutItem* labelItem = form->itemAt(row, QFormLayout::LabelRole);
        QLayoutItem* fieldItem = form->itemAt(row, QFormLayout::FieldRole);
        auto* label = labelItem ? qobject_cast<QLabel*>(labelItem->widget()) : nullptr;
        QWidget* field = fieldItem ? fieldItem->widget() : nullptr;
        // A label that already has a name keeps it, and rows lacking a label or a named field are
        // passed over. With prefix "lbl", the label beside the field "title" becomes "lbltitle",
        // which gives it a translation key.
        if (label && label->objectName().isEmpty() && field && !field->objectName().isEmpty())
            label->setObjectName(prefix + field->objectName());
    }
}

void NameFormLabels(QWidget* window, const QString& prefix)
{
    for (QFormLayout* form : window->findChildren<QFormLayout*>())
        NameFormLabels(form, prefix);
}

void FollowItemTexts(QComboBox* box, std::vector<const i18n::ResourceString*> items)
{
    // The lambda copies the vector but not the strings it points to: they must live as long as the
    // box, since each language change reads them again.
    auto apply = [box, items] {
        for (int i = 0; i < int(items.size()); ++i) {
            const i18n::ResourceString* item = items[size_t(i)];
            // A null pointer gives an empty item, which keeps the later items at their index.
            const QString text = item ? item->text() : QString();
            // Existing items are renamed in place, so the selection and item data survive a
            // language change; missing ones are appended on the first run, and any beyond the list
            // are left as they are.
            if (i < box->count())
                box->setItemText(i, text);
            else
                box->addItem(text);
        }
    };
    apply();
    QObject::connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, box, apply);
}

} // namespace vesk
