#pragma once
// The associated sub-publishers of a third party, stored as an integer
// array literal of holder keys ("{12,45}", "{}" for none), against the
// ticks of the holders offered. Widget-free.

#include <QList>
#include <QString>

namespace vesk {

struct SubPublisherTicks {
    QList<bool> ticked; // one per holder offered, in the list's order
    QList<int> kept;    // keys of the text that no holder offered stands for, in the text's order
};

// Reads the stored text ("{12,45}", "12,45", empty or "{}") against the keys
// of the holders offered. Every key is read; what is not a key is dropped.
SubPublisherTicks subPublishersFromText(const QString& text, const QList<int>& offered);

// The stored text: the ticked holders in the list's order, then the kept
// keys, so that holders the list does not offer any more survive an edit.
QString subPublishersText(const QList<int>& offered, const QList<bool>& ticked, const QList<int>& kept);

} // namespace vesk
