#pragma once
// The document templates page of the configuration window: the templates
// of document generation, each path drawn in red while its file is missing.

#include "ConfigurationPage.h"

#include "platform/db/Query.h"

#include <QWidget>

#include <functional>

namespace vesk {

namespace grid {
class DataGrid;
class DataNavigator;
} // namespace grid

class TfrmConfigDocumentTemplates : public QWidget, public ConfigurationPage {
    Q_OBJECT
public:
    explicit TfrmConfigDocumentTemplates(db::Connection& connection, QWidget* parent = nullptr);

    void OpenFrame() override;
    void Post() override;
    void Cancel() override;
    void OnCloseQuery(bool& canClose) override;

    // The edit button of a path cell, on a row of the query.
    void ChooseTemplate(int row);
    // The paths drawn in red.
    QStringList missingPaths() const { return m_missing; }

    db::Query qDocTemplates;
    grid::DataGrid* gTemplates;
    grid::DataNavigator* navTemplates;
    // The file dialog: a file chosen in the folder given, empty when
    // abandoned.
    std::function<QString(QWidget* parent, const QString& start)> fileDialog;

private:
    void markMissingFiles();
    QStringList m_missing;
};

} // namespace vesk
