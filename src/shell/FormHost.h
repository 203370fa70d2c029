#pragma once
// Where the program's windows live. The main window installs itself as the
// host so that windows open as its child windows; without it, windows are
// top-level. ShowOrCreateForm opens one window of a class, or brings the
// open one to front.

#include <QList>
#include <QPointer>
#include <QWidget>

namespace vesk {

class FormHost {
public:
    virtual ~FormHost();
    // The windows open now, in opening order.
    virtual QList<QWidget*> forms() const = 0;
    // Shows a new window in the host (the host owns it from then on).
    virtual void addForm(QWidget* form) = 0;
    // Brings an open window to front.
    virtual void activate(QWidget* form) = 0;

    static FormHost& current();
    static void install(FormHost* host);  // nullptr: top-level windows
};

// The first open window of class T (or of a class derived from it) is
// brought to front; when there is none, a new one is made and shown.
template<typename T, typename... Args>
T* ShowOrCreateForm(Args&&... args)
{
    FormHost& host = FormHost::current();
    for (QWidget* w : host.forms())
        if (T* t = qobject_cast<T*>(w)) {
            host.activate(t);
            return t;
        }
    T* t = new T(std::forward<Args>(args)...);
    host.addForm(t);
    return t;
}

} // namespace vesk
