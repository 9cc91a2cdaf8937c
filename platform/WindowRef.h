#pragma once

#include <QObject>
#include <QPointer>

// A reference to a window through one of its interfaces that becomes null when
// the window object is destroyed, so it can never dangle.
template <class T> class WindowRef {
public:
    WindowRef() = default;
    WindowRef(std::nullptr_t) {}
    WindowRef(QObject* object, T* link) : fObject(object), fLink(link) {}
    template <class W> WindowRef(W* window) : fObject(window), fLink(window) {}

    T* get() const { return fObject ? fLink : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    QObject* object() const { return fObject.data(); }
    void reset() {
        fObject.clear();
        fLink = nullptr;
    }
    bool operator==(const WindowRef& o) const { return get() == o.get(); }

private:
    QPointer<QObject> fObject;
    T* fLink = nullptr;
};
