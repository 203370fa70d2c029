#pragma once
// Texts the ui layer shows of its own (menu entries, tooltips, labels).
// The translation layer plugs its lookup in; without one, the French text
// given beside each key is shown. After a language switch, call the
// widgets' retranslate() so that they read their texts again.

#include <QString>

#include <functional>

namespace vesk::ui {

// key (such as "@Ribbon.Cmd_Minimize") and French text -> text to show.
using TextLookup = std::function<QString(const QString& key, const QString& french)>;

void SetTextLookup(TextLookup lookup);
QString UiText(const QString& key, const QString& french);

} // namespace vesk::ui
