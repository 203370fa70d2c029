#pragma once
// The list frame that almost every window shows its data through: a grid
// whose columns come from a list template (tables listtemplates and
// ltfields) and a field catalogue. The frame builds one statement per level
// (ListStatement.h) and opens it; the owner teaches the frame its fields and
// conditions through callbacks.
#include "lists/DefaultListTemplates.h"
#include "lists/ListStatement.h"
#include "platform/core/Failure.h"
#include "platform/db/Query.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/ResourceString.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QMenu;
class QVBoxLayout;

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesk::ui {
class ImageList;
}

namespace vesk {

class TfrmSmartList;

// The workstation of the program's developer: a failed list query goes to
// the clipboard and is shown with its statement.
bool DeveloperWorkstation();

// Callbacks through which a list owner teaches the frame.
// Rewrites a field name into the select-list item that yields it, adding the
// joins, CTEs, parameters and conditions the item needs; names it does not
// know stay as they are.
using TAddFieldCallback = std::function<void(TfrmSmartList& Sender, QString& fieldname)>;
// Adds the owner's conditions and parameters, once per build.
using TAddFilterCallback = std::function<void(TfrmSmartList& Sender)>;
using TNavButtonsCallback = std::function<void(TfrmSmartList& Sender, int AButtonIndex, bool& ADone)>;
using TSetupColumnCallback = std::function<void(TfrmSmartList& Sender, grid::GridColumn& AItem)>;
using TRowButtonsCallback = std::function<void(QObject* Sender, int AButtonIndex)>;
using TSLTableCreatorCallback = std::function<TSLTable()>;

struct TButtonDescription {
    int ImageIndex = -1;
    QString Text;
    static TButtonDescription Create(int AImageIndex, const QString& AText) { return {AImageIndex, AText}; }
};
using TRowButtons = QList<TButtonDescription>;

namespace frameSmartList {
VESK_DECLARE_RESOURCESTRING(Err_UnknownTemplate);
VESK_DECLARE_RESOURCESTRING(Err_NoFieldsInTemplate);
VESK_DECLARE_RESOURCESTRING(Err_UnknownFieldType);
} // namespace frameSmartList

class TfrmSmartList : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSmartList(db::Connection& connection, QWidget* parent = nullptr);
    ~TfrmSmartList() override;

    // Asks where an export goes; the save dialog when unset. An empty name abandons the export.
    std::function<QString()> askExportFileName;

    // Pieces the owner's callbacks add while a list is being built.
    void AddWhere(const QString& s);
    void AddWith(const QString& s);
    void AddJoin(const QString& s, bool AddToWith = false);
    void AddParam(const QString& s, const QVariant& value);

    // The columns a level is built from when its owner found no template
    // (an id below 0): the default template of that kind. Without it, a
    // missing template is an error.
    // The list's rows read in pages on a session of their own: the first
    // rows show at once, the others as they come; a new search or the
    // window's end stops the reading on the server. For lists that can hold
    // millions of rows.
    void SetPagedReading(bool on) { m_pagedReading = on; }

    void SetFallbackTemplate(const QString& maintable, const QString& virtualtable,
                             const QString& name = QStringLiteral("default"));
    const DefaultListTemplate* fallbackTemplate() const { return m_fallback; }

    // Builds, opens and shows the main level from a template.
    void SetupList(int idListTemplate, const TSLTable& ASLTable, const QString& maintablealias,
                   const QString& AFormRegistryPrefix, TAddFieldCallback CBAddField, TAddFilterCallback CBAddFilter,
                   TNavButtonsCallback ACBNavButtons, TSetupColumnCallback ACBSetupColumn,
                   TRowButtonsCallback ACBRowButtons, const QString& AFieldNameResourcePrefix,
                   const TRowButtons& ARowButtons, bool DoDistinct);
    // Builds and opens the detail level, shown under each master row.
    void SetupListDetail(int idListTemplate, const QString& Aprimarykey, const QString& maintablealias,
                         TAddFieldCallback CBAddField, TAddFilterCallback CBAddFilter,
                         TNavButtonsCallback ACBNavButtons, const QString& AFieldNameResourcePrefix,
                         const QString& AMasterFieldName, const QString& ADetailFieldName, bool DoDistinct);
    // Removes the detail level: the main rows show nothing under them.
    void ClearListDetail();
    // Lets the user edit the detail rows, or forbids it (every new detail
    // level starts forbidden). A value committed in a cell is posted at once
    // to the detail template's table, by the detail key, with bound values,
    // and the row is read again through the level's statement (names and
    // colours follow); a refusal is shown as a sentence and the typed value
    // stays in the row. Only columns of that table can be edited, its key
    // and the link to the master excepted.
    void SetDetailEditable(bool on);
    bool detailEditable() const { return m_detailEditable; }

    // The statement of a template's field names (ListStatementBuilder::Build,
    // with the callbacks given this frame). Raises TemplateRefused for a name
    // that may not reach the SQL.
    TListStatement BuildStatement(const TSLTable& catalogue, const QStringList& templateFields,
                                  const QString& maintable, const QString& keyColumn, const QString& alias,
                                  const TAddFieldCallback& CBAddField, const TAddFilterCallback& CBAddFilter,
                                  bool DoDistinct, const QString& orderByColumn = {});

    // Captions and hints of a view's columns from the caption keys.
    static void ApplyColumnCaptions(std::vector<grid::GridColumn>& columns, const QString& prefix);

    // Navigator and the button shown while the list is closed. Buttons are
    // numbered 6 Insert, 8 Delete, 9 Edit, 12 Refresh; a custom button 16
    // plus its index among the custom buttons.
    void SetCBNavButtons(TNavButtonsCallback ACBNavButtons) { m_CBNavButtons = std::move(ACBNavButtons); }
    int AddNavButton(const QString& Ahint, int AImageIndex);
    // A button whose hint follows the interface language.
    int AddNavButton(const i18n::ResourceString& Ahint, int AImageIndex);
    // A new hint for the custom button AddNavButton returned (a language switch).
    void SetNavButtonHint(int index, const QString& hint);
    QAbstractButton* navButton(int AButtonIndex) const;
    QAbstractButton* createButton() const;
    // Lists where nothing is created never show the create button.
    void SetCreateButtonAllowed(bool on);
    QString navInfoText() const;

    // The glyphs of the buttons and menus, by their image index; none (the
    // hints as text) until set.
    void setImages(const ui::ImageList* images);
    const ui::ImageList* images() const { return m_images; }
    QIcon glyph(int index) const;

    // The focused row's key or another integer column; assertions when the
    // column is missing.
    int GetSelectedPrimaryKey() const;
    int GetSelectedField(const QString& fieldname) const;
    int GetPrimaryKeyindex() const;
    // The keys of the selected rows joined by "," in the grid's order, for
    // an IN list built by the program.
    QString GetSelectionAsString() const;

    // The menus of a right click: on a column header, and on a footer or
    // group-footer cell (Count, Sum, Remove the total).
    // The header menu names the column of the view clicked (the main view
    // when null, or a detail view).
    QMenu* CreateColumnMenu(int column, QWidget* parent, grid::DataGrid* clickedView = nullptr);
    QMenu* CreateAggregatesMenu(int column, bool groupFooter, QWidget* parent, grid::DataGrid* clickedView = nullptr);
    // The whole grid as it shows, every row the filter lets through.
    void ExportListToXLS();
    void ExportGrid(const QString& fileName);

    void SaveListLayout();
    void ResizeAllColumns();
    // The visible result columns of the rows that pass the filter, typed,
    // to a spreadsheet; ExportExcelNew asks for the file first.
    void ExportListTyped(const QString& fileName, bool keepUnknownTypes = false);
    void ExportExcelNew();

    // The owner's row styles, applied after the frame's own (where both
    // match, the owner's colours win); kept from build to build.
    void SetOwnerStyleRules(QList<grid::StyleRule> rules);

    grid::DataGrid* grid() const { return m_grid; }
    // The column of the row buttons, -1 when the list has none.
    int rowButtonsColumn() const { return m_grid->columnOfField(RowButtonsField); }
    static inline const QString RowButtonsField = QStringLiteral("rowbuttons");
    db::Query& qList() { return *m_qList; }
    db::Query& qList2() { return *m_qList2; }
    const QString& LTName() const { return m_LTName; }
    const QString& LTNamedetail() const { return m_LTNamedetail; }
    const QString& primarykey() const { return m_primarykey; }
    const TSLTable& SLTable() const { return m_SLTable; }
    // What the callbacks added during the last build.
    const QHash<QString, QVariant>& pendingParams() const { return m_statement.params(); }

    using TemplateRefused = ListTemplateRefused;

private:
    void checkInstanciated() const;
    bool BuildListQuery(db::Query& target, int idListTemplate, const QString& maintable, const QString& keyColumn,
                        const TAddFieldCallback& CBAddField, const TAddFilterCallback& CBAddFilter,
                        const QString& alias, bool DoDistinct, const QString& orderByColumn);
    // The template's name, main table and fields; the fallback's for an id
    // below 0 when there is one.
    bool readTemplate(int idListTemplate, QString& name, QString& maintable);
    QStringList templateFields(int idListTemplate);
    void applyCaptions();
    std::vector<grid::GridColumn> columnsOf(const db::DataSet& ds) const;
    void setupDetailGrid();
    void followDetailEdits(grid::DataGrid* detail);
    // The row of the detail level holding that key, as its statement gives it now.
    std::optional<std::vector<QVariant>> rereadDetailRow(const QVariant& key);
    void buildNavigator(QVBoxLayout* layout);
    void navClicked(int AButtonIndex);
    void updateShownPart();
    void applyRowStyles();
    void setupColumnsByOwner(const std::function<bool(const QString&)>& isStyleColumn);
    void addCustomNavButtons();
    QString askExportFile();

    db::Connection& m_conn;
    std::unique_ptr<db::Query> m_q1, m_qList, m_qList2;
    grid::DataGrid* m_grid;

    ListStatementBuilder m_statement;

    TSLTable m_SLTable;
    QString m_primarykey, m_primarykeydetail;
    QString m_LTName, m_LTNamedetail, m_DetailFieldName, m_MasterFieldName;
    QString m_FormRegistryPrefix, m_FieldNameResourcePrefix, m_FieldNameResourcePrefixDetail;
    TNavButtonsCallback m_CBNavButtons, m_CBNavButtonsDetail;
    TSetupColumnCallback m_CBSetupColumn;
    TRowButtonsCallback m_CBRowButtons;
    TRowButtons m_RowButtons;
    std::vector<grid::GridColumn> m_detailColumns;
    QString m_detailMainTable;
    bool m_detailEditable = false;
    bool m_instanciated = false;
    bool m_pagedReading = false;

    QWidget* m_nav = nullptr;
    QHash<int, QAbstractButton*> m_standardButtons;
    QList<QAbstractButton*> m_customButtons;
    // The buttons whose hints follow the interface language.
    QHash<QAbstractButton*, const i18n::ResourceString*> m_hints;
    QLabel* m_info = nullptr;
    QAbstractButton* m_bCreate = nullptr;
    QObject* m_rowButtonsDelegate = nullptr;
    int m_rowButtonsDelegateColumn = -1;
    void bindRowButtons();
    int m_abiSaveCustomization = -1, m_abiResizeAllColumns = -1;
    const ui::ImageList* m_images = nullptr;
    QList<grid::StyleRule> m_ownerRules;
    bool m_createAllowed = true;
    const DefaultListTemplate* m_fallback = nullptr;
};

// The common look of list frames: the shared glyphs on the navigator, the
// row buttons and the menus (the column chooser's and the exports' too).
void StyleSmartList(TfrmSmartList& frame);

} // namespace vesk
