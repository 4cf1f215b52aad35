#include "ws_server/send_budget.h"

#include <vector>

#include "lib/log.h"
#include "lib/text.h"

namespace velko {

OutgoingText::~OutgoingText() {
    if (m_budget) m_budget->released(order, bytes.size());
}

SharedText SendBudget::make(std::string text) {
    const std::size_t size = text.size();
    std::uint64_t order = 0;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> slowest;
    std::size_t live = 0;
    {
        std::lock_guard lock(m_mutex);
        order = m_next_order++;
        m_live += size;
        live = m_live;
        if (m_live > limit.load() && m_closing == 0) {
            std::optional<std::uint64_t> oldest;
            for (const auto& [id, queue] : m_queues)
                if (!queue.closing && queue.oldest && (!oldest || *queue.oldest < *oldest)) oldest = queue.oldest;
            for (auto& [id, queue] : m_queues) {
                if (queue.closing || !oldest || queue.oldest != oldest) continue;
                queue.closing = true;
                ++m_closing;
                slowest.emplace_back(id, queue.close);
            }
        }
    }
    auto made = std::make_shared<const OutgoingText>(std::move(text), order, shared_from_this());
    if (!slowest.empty()) {
        std::string ids;
        for (const auto& [id, close] : slowest) ids += format("{}#{}", ids.empty() ? "" : " ", id);
        log_stderr(format("[WebSocket] 所有连接的发送队列合计 {} 字节，超过 {} 字节，关闭读得最慢的连接: {}", live,
                          limit.load(), ids));
        for (const auto& [id, close] : slowest)
            if (close) close();
    }
    return made;
}

void SendBudget::join(std::uint64_t connection, std::function<void()> close) {
    std::lock_guard lock(m_mutex);
    m_queues[connection].close = std::move(close);
}

void SendBudget::waiting_since(std::uint64_t connection, std::optional<std::uint64_t> order) {
    std::lock_guard lock(m_mutex);
    auto found = m_queues.find(connection);
    if (found != m_queues.end() && !found->second.closing) found->second.oldest = order;
}

void SendBudget::leave(std::uint64_t connection) {
    std::lock_guard lock(m_mutex);
    auto found = m_queues.find(connection);
    if (found == m_queues.end()) return;
    if (found->second.closing) --m_closing;
    m_queues.erase(found);
}

std::size_t SendBudget::live_bytes() {
    std::lock_guard lock(m_mutex);
    return m_live;
}

void SendBudget::released(std::uint64_t, std::size_t size) {
    std::lock_guard lock(m_mutex);
    m_live -= size;
}

}  // namespace velko
