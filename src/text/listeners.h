// Events that any number of listeners hear. A listener is connected with Connect, which gives a
// connection: the listener is heard until that connection is destroyed or disconnected, so an
// owner that keeps its connections as members stops listening when it goes, with no hook to
// clear by hand. A listener removed while an event is being delivered is not called afterwards;
// one connected during a delivery is heard from the next event on.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace kalvio {

namespace listeners_detail {

struct TSlotBase {
    std::atomic<bool> connected{true};
    virtual ~TSlotBase() = default;
};

// What the event and its connections share: the event may go before its connections.
struct TSlots {
    std::mutex mutex;
    std::vector<std::shared_ptr<TSlotBase>> entries;

    // The event goes: its connections hear nothing more.
    ~TSlots()
    {
        for (const auto& slot : entries) slot->connected = false;
    }

    void Remove(const std::shared_ptr<TSlotBase>& slot)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        slot->connected = false;
        std::erase(entries, slot);
    }
};

} // namespace listeners_detail

// Keeps one listener connected while it lives. Move-only; an empty connection holds nothing.
class TConnection {
public:
    TConnection() = default;
    TConnection(std::weak_ptr<listeners_detail::TSlots> owner, std::shared_ptr<listeners_detail::TSlotBase> slot)
        : owner_(std::move(owner)), slot_(std::move(slot))
    {
    }
    TConnection(TConnection&& other) noexcept = default;
    TConnection& operator=(TConnection&& other) noexcept
    {
        if (this != &other) {
            Disconnect();
            owner_ = std::move(other.owner_);
            slot_ = std::move(other.slot_);
        }
        return *this;
    }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;
    ~TConnection() { Disconnect(); }

    void Disconnect()
    {
        if (!slot_) return;
        if (const auto owner = owner_.lock())
            owner->Remove(slot_);
        else
            slot_->connected = false;
        slot_.reset();
    }
    bool Connected() const { return slot_ && slot_->connected; }

private:
    std::weak_ptr<listeners_detail::TSlots> owner_;
    std::shared_ptr<listeners_detail::TSlotBase> slot_;
};

// Connections kept together and dropped together.
using TConnections = std::vector<TConnection>;

template <class... Args> class TListeners {
public:
    using TListener = std::function<void(Args...)>;

    TListeners() = default;
    // An event belongs to its object: copying the object does not copy who listens to it.
    TListeners(const TListeners&) : TListeners() {}
    TListeners& operator=(const TListeners&) { return *this; }

    [[nodiscard]] TConnection Connect(TListener listener)
    {
        auto slot = std::make_shared<TSlot>();
        slot->listener = std::move(listener);
        {
            const std::lock_guard<std::mutex> lock(entries_->mutex);
            entries_->entries.push_back(slot);
        }
        return TConnection(entries_, std::move(slot));
    }

    // Calls every listener connected when the call starts and still connected when its turn
    // comes, in the order they were connected.
    void operator()(Args... args) const
    {
        std::vector<std::shared_ptr<listeners_detail::TSlotBase>> now;
        {
            const std::lock_guard<std::mutex> lock(entries_->mutex);
            now = entries_->entries;
        }
        for (const auto& slot : now)
            if (slot->connected) static_cast<TSlot&>(*slot).listener(args...);
    }

    // Whether anybody listens.
    explicit operator bool() const
    {
        const std::lock_guard<std::mutex> lock(entries_->mutex);
        return !entries_->entries.empty();
    }
    int Count() const
    {
        const std::lock_guard<std::mutex> lock(entries_->mutex);
        return static_cast<int>(entries_->entries.size());
    }

private:
    struct TSlot : listeners_detail::TSlotBase {
        TListener listener;
    };
    std::shared_ptr<listeners_detail::TSlots> entries_ = std::make_shared<listeners_detail::TSlots>();
};

} // namespace kalvio
