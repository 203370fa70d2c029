#pragma once
// The tags page of the configuration window: the tags of works, of groups
// and of royalty lines (table tags, one grid per kind), each with its
// colour, and the dynamic group of the works that carry a work tag.

#include "ConfigurationPage.h"

#include "platform/db/Query.h"

#include <QToolButton>
#include <QWidget>

#include <functional>

namespace vesk {

namespace grid {
class DataGrid;
class DataNavigator;
class FieldBinding;
} // namespace grid

// The colour of the current row, stored as the tables hold it (red in the
// low byte, then green, then blue), shown as a swatch; a click chooses it.
class TConfigColorButton : public QToolButton {
    Q_OBJECT
public:
    TConfigColorButton(db::DataSet* dataSet, const QString& field, QWidget* parent = nullptr);
    // Colours offered beside the standard ones, as stored values.
    void setCustomColors(const QList<qint64>& colors) { m_custom = colors; }
    void setColor(const QColor& color);

    grid::FieldBinding* binding;

private:
    void choose();
    QList<qint64> m_custom;
};

qint64 BgrFromColor(const QColor& color);

struct TagsServices {
    // Makes a dynamic group (name made unique, members computed, shared list
    // re-read) and gives the name it took.
    std::function<QString(const QString& name, int groupType, const QString& condition)> createDynamicGroup;
};

class TfrmConfigTags : public QWidget, public ConfigurationPage {
    Q_OBJECT
public:
    TfrmConfigTags(db::Connection& connection, TagsServices services, QWidget* parent = nullptr);

    void OpenFrame() override;
    void Post() override;
    void Cancel() override;
    void OnCloseQuery(bool& canClose) override;

    // The dynamic group of the works carrying the focused work tag.
    void CreateGroup();

    db::Query qWorkTags, qGroupTags, qRightsTags;
    grid::DataGrid *gWorkTags, *gGroupTags, *gRightsTags;
    grid::DataNavigator *navWorkTags, *navGroupTags, *navRightsTags;
    TConfigColorButton *cWorkTags, *cGroupTags, *cRightsTags;
    int groupButton = -1;

private:
    TagsServices m_services;
};

} // namespace vesk
