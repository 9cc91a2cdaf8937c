#pragma once

#include "app/WindowLinks.h"

#include <QObject>
#include <QPointer>
#include <array>
#include <concepts>
#include <functional>
#include <memory>

// What a table needs of the windows it holds: a QObject (an entry whose window
// is gone reads as free), a close the program makes, a way to the front, and
// word once the window's close step has run (CloseStep::whenClosed).
template <class W>
concept TableWindow = std::derived_from<W, QObject> && requires(W& w, std::function<void()> f) {
    w.closeWindow();
    w.bringToFront();
    w.whenClosed(std::move(f));
};

// A table of kWindowSlots windows: the main window's dossier windows, a
// dossier window's document windows. Only the table writes its entries: its
// owner puts a window in a slot, and the slot is free again once that
// window's close step has run, so no window writes another's table.
template <class W> class WindowTable {
public:
    // number gives what a window is found by (a dossier window's patient, a
    // document window's document).
    using Number = qint64 (W::*)() const;
    explicit WindowTable(Number number) : fNumber(number) {
        static_assert(TableWindow<W>, "a table holds windows with a close step");
    }
    WindowTable(const WindowTable&) = delete;
    WindowTable& operator=(const WindowTable&) = delete;

    // The window in slot; null for a free slot or a slot out of range.
    W* at(int slot) const {
        return slot >= 0 && slot < kWindowSlots ? (*fSlots)[slot].data() : nullptr;
    }

    // The lowest free slot, or -1 when every slot holds a window.
    int freeSlot() const {
        for (int slot = 0; slot < kWindowSlots; ++slot)
            if (!at(slot))
                return slot;
        return -1;
    }

    // Puts window in slot, in place of what it held; a slot out of range
    // takes nothing. The slot is freed when the window's close step has run
    // (unless another window took it meanwhile).
    void put(int slot, W* window) {
        if (slot < 0 || slot >= kWindowSlots)
            return;
        (*fSlots)[slot] = window;
        window->whenClosed([entries = std::weak_ptr<Slots>(fSlots), slot, window] {
            // The table may have gone before the window (its owner closed first).
            if (const auto s = entries.lock(); s && (*s)[slot] == window)
                (*s)[slot] = nullptr;
        });
    }

    // The window of the lowest slot whose window shows number, or null.
    W* find(qint64 number) const {
        for (int slot = 0; slot < kWindowSlots; ++slot)
            if (W* w = at(slot); w && (w->*fNumber)() == number)
                return w;
        return nullptr;
    }

    // Brings the window showing number to the front; false when none does.
    bool bringToFront(qint64 number) const {
        W* w = find(number);
        if (w)
            w->bringToFront();
        return w != nullptr;
    }

    // Closes the windows slot by slot from the lowest; each close step has run
    // (and each slot is free) when this returns.
    void closeAll() const {
        for (int slot = 0; slot < kWindowSlots; ++slot)
            if (W* w = at(slot))
                w->closeWindow();
    }

private:
    using Slots = std::array<QPointer<W>, kWindowSlots>;
    std::shared_ptr<Slots> fSlots = std::make_shared<Slots>();
    Number fNumber;
};
