#pragma once
// The message window: a text with the label markup of the program ([B],
// [COLOR=...], [URL=address]text[/URL]) and an Ok button.

#include <QString>

namespace vesk {

// The markup turned into the rich text a label shows (links clickable).
QString LabelMarkupToHtml(const QString& text);
// Shows the text modally, captioned like the main window.
void ShowTextMessage(const QString& text);

} // namespace vesk
