#pragma once
// Ownership: every node and action lives in a std::shared_ptr. A parent owns its children,
// a RefList owns its entries, and a Handle observes without owning and reads as empty once
// the object is gone, so it can never dangle.
#include <algorithm>
#include <memory>
#include <vector>

namespace bk {

template <class T>
using Ref = std::shared_ptr<T>;

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(const Ref<T>& r) : weak_(r) {}
    template <class U>
    Handle(const Ref<U>& r) : weak_(std::static_pointer_cast<T>(r)) {}
    // From a raw pointer to an object owned by a Ref (nodes and actions always are).
    explicit Handle(T* raw) {
        if (raw) weak_ = std::static_pointer_cast<T>(raw->shared_from_this());
    }

    T* get() const { return weak_.lock().get(); }
    Ref<T> lock() const { return weak_.lock(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return !weak_.expired(); }
    void reset() { weak_.reset(); }
    bool operator==(const Handle& o) const { return get() == o.get(); }
    bool operator!=(const Handle& o) const { return !(*this == o); }

private:
    std::weak_ptr<T> weak_;
};

// A list that keeps a reference to each entry until it is taken out.
template <class T>
class RefList {
public:
    void pushBack(const Ref<T>& item) { items_.push_back(item); }
    void pushBack(T* item) {
        items_.push_back(std::static_pointer_cast<T>(item->shared_from_this()));
    }
    void erase(const T* item) {
        auto it = std::find_if(items_.begin(), items_.end(),
                               [&](const Ref<T>& r) { return r.get() == item; });
        if (it != items_.end()) items_.erase(it);
    }
    void eraseAt(std::size_t i) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i)); }
    bool contains(const T* item) const {
        return std::any_of(items_.begin(), items_.end(),
                           [&](const Ref<T>& r) { return r.get() == item; });
    }
    void clear() { items_.clear(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    T* at(std::size_t i) const { return items_.at(i).get(); }
    T* operator[](std::size_t i) const { return items_[i].get(); }
    T* front() const { return items_.front().get(); }
    T* back() const { return items_.back().get(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<Ref<T>> items_;
};

}  // namespace bk
