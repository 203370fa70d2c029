#pragma once
// The button bar of an editable grid: insert, delete, edit, post, cancel and
// refresh on its data set, plus the owner's own buttons. Buttons are
// numbered as the list frame numbers them: 6 Insert, 8 Delete, 9 Edit,
// 10 Post, 11 Cancel, 12 Refresh, and 16 plus its index for an owner's
// button. The owner sees every click first and may take it over; a click
// left to the bar runs the data set's own step. The buttons that make no
// sense in the data set's state are disabled.

#include "platform/db/DataSet.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;

namespace vesk::grid {

class DataNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { Insert = 6, Delete = 8, Edit = 9, Post = 10, Cancel = 11, Refresh = 12, Custom = 16 };
    // Called with the button's number before the bar acts; setting
    // `handled` keeps the bar from acting.
    using Handler = std::function<void(int button, bool& handled)>;
    // Asked before a deletion the bar runs itself; false abandons it.
    using Confirm = std::function<bool()>;

    explicit DataNavigator(QWidget* parent = nullptr);

    void setDataSet(db::DataSet* dataSet);
    db::DataSet* dataSet() const { return m_ds; }
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    void setConfirmDelete(Confirm confirm) { m_confirmDelete = std::move(confirm); }

    // The standard buttons shown (others hidden), in the bar's order.
    void setButtons(const QList<int>& buttons);
    void setHint(int button, const QString& hint);
    void setIcon(int button, const QIcon& icon);
    // An owner's button; returns its index (its number is Custom + index).
    int addButton(const QString& hint, const QIcon& icon = {});
    QAbstractButton* button(int number) const;
    // The text beside the buttons ("3 / 12" when empty).
    void setInfoVisible(bool on);

    // Runs a button as a click does.
    void click(int number);
    void updateState();

Q_SIGNALS:
    // A step of the data set failed; the owner shows the message.
    void failed(const QString& message);

private:
    QAbstractButton* makeButton(int number, const QString& hint, const QIcon& icon);

    QPointer<db::DataSet> m_ds;
    Handler m_handler;
    Confirm m_confirmDelete;
    QHBoxLayout* m_bar;
    QLabel* m_info;
    QHash<int, QAbstractButton*> m_buttons;
    QSet<int> m_ownHints; // standard buttons whose hint the owner set
    int m_custom = 0;
    bool m_infoVisible = true;
};

} // namespace vesk::grid
