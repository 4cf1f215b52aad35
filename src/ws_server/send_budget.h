// The bytes waiting in every hub connection's outgoing queue together. One connection's queue is bounded on
// its own (WsHub::max_queued_bytes); this bounds them all, so that many clients that stopped reading cannot
// grow the host's memory between them. A text is made once and shared by every queue it goes to, so a
// broadcast costs its bytes once however many receive it; its bytes count from its making until the last
// queue lets it go.
//
// When a new text takes the total past the bound, the slowest readers are closed: the connections whose
// oldest unsent text is the oldest of all (the ones that fell behind first, which hold what everyone else has
// long read). One log line says so. No more are closed until those have let their texts go, so that a burst
// of sends while their memory is being given back never closes a reader that keeps up.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace velko {

inline constexpr std::size_t default_max_total_queued_bytes = 256u << 20;

class SendBudget;

struct OutgoingText {
    OutgoingText(std::string text, std::uint64_t order, std::shared_ptr<SendBudget> budget)
        : bytes(std::move(text)), order(order), m_budget(std::move(budget)) {}
    ~OutgoingText();
    OutgoingText(const OutgoingText&) = delete;
    OutgoingText& operator=(const OutgoingText&) = delete;

    const std::string bytes;
    const std::uint64_t order;  // made later, larger

private:
    std::shared_ptr<SendBudget> m_budget;
};

using SharedText = std::shared_ptr<const OutgoingText>;

class SendBudget : public std::enable_shared_from_this<SendBudget> {
public:
    // Tests lower it.
    std::atomic<std::size_t> limit{default_max_total_queued_bytes};

    // A text for one or more queues; may close the slowest readers first.
    SharedText make(std::string text);

    // A connection's queue: how to close it when it is the slowest, and the order of its oldest unsent text
    // (none when it has nothing left to write). A connection that was closed here reports no more.
    void join(std::uint64_t connection, std::function<void()> close);
    void waiting_since(std::uint64_t connection, std::optional<std::uint64_t> order);
    // The queue let every text go (its writer ended).
    void leave(std::uint64_t connection);

    std::size_t live_bytes();

private:
    friend struct OutgoingText;
    void released(std::uint64_t order, std::size_t size);

    struct Queue {
        std::function<void()> close;
        std::optional<std::uint64_t> oldest;
        bool closing = false;
    };

    std::mutex m_mutex;  // a leaf: nothing else is locked while it is held
    std::uint64_t m_next_order = 1;
    std::size_t m_live = 0;
    std::unordered_map<std::uint64_t, Queue> m_queues;
    std::size_t m_closing = 0;  // connections closed here that have not let their texts go yet
};

}  // namespace velko
