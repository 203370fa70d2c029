#pragma once
// The personal preferences page of the configuration window: preferences of
// the current user, kept in the user's settings (the API token of the bug
// tracker protected for the user). No data set: the values are written on
// OK and on a close, once the page has loaded them, but not after
// "Annuler", which puts the stored values back and writes nothing.

#include "ConfigurationPage.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;

namespace vesk {

class TfrmConfigPersonalPreferences : public QWidget, public ConfigurationPage {
    Q_OBJECT
public:
    explicit TfrmConfigPersonalPreferences(QWidget* parent = nullptr);

    // Once, when the window is created: nothing is loaded yet.
    void Instantiate() { PersonalPrefsLoaded = false; }
    void OpenFrame() override;
    void Post() override;
    void Cancel() override;
    void OnCloseQuery(bool& canClose) override;

    bool PersonalPrefsLoaded = false;
    QCheckBox* cViewPeriods;
    QCheckBox* cViewDates;
    QCheckBox* cViewSACEMDistNumber;
    QLineEdit* eMantisToken;

private:
    bool m_cancelled = false; // since "Annuler", nothing was changed
};

} // namespace vesk
