#pragma once
// One slot for a child screen or process of a given kind. Opening deletes the
// old child before the new one is made, so two children of a kind never hold
// ports at once; the slot deletes what it still holds when it goes.

#include <utility>

template <class T>
class ChildSlot {
public:
    ChildSlot() = default;
    ~ChildSlot() { close(); }
    ChildSlot(const ChildSlot&) = delete;
    ChildSlot& operator=(const ChildSlot&) = delete;

    template <class... Args>
    T* open(Args&&... args) {
        close();
        child_ = new T(std::forward<Args>(args)...);
        return child_;
    }
    // The same with a factory, for children of a layer above this one.
    template <class Make, class... Args>
    T* openWith(Make make, Args&&... args) {
        close();
        child_ = make(std::forward<Args>(args)...);
        return child_;
    }
    void close() {
        // Cleared first: a destructor that reaches back to the owner must not
        // find a half-deleted child here.
        T* old = child_;
        child_ = nullptr;
        delete old;
    }

    T* get() const { return child_; }
    T* operator->() const { return child_; }
    explicit operator bool() const { return child_ != nullptr; }

private:
    T* child_ = nullptr;
};
