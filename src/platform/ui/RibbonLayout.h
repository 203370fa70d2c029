#pragma once
// What the user may change of the ribbon and what is kept between runs
// (the "Bars" value of the preferences): the quick-access toolbar's
// actions, the minimised state and the active tab. Actions and tabs are
// kept by object name, so a layout saved by an older build still loads
// after actions were added or removed.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace vesk::ui {

struct RibbonLayout {
    bool minimized = false;
    QString activeTab;
    QStringList quickAccess;

    QByteArray toBytes() const;
    // Nothing when the bytes are not a layout this code wrote (foreign,
    // truncated or of a newer format): the caller keeps its built-in bars.
    static std::optional<RibbonLayout> fromBytes(const QByteArray& bytes);

    bool operator==(const RibbonLayout&) const = default;
};

} // namespace vesk::ui
