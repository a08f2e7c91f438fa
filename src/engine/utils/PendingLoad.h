#pragma once

#include <memory>
#include <utility>
#include <vector>

// What a load has read aside, to go into the live objects only once the
// whole of its source has read: each record queues its taking here, and what
// is never taken is dropped when the list goes.
class KcPendingLoad
{
public:
    KcPendingLoad() = default;
    KcPendingLoad(const KcPendingLoad&) = delete;
    KcPendingLoad& operator=(const KcPendingLoad&) = delete;
    ~KcPendingLoad();

    // take runs at TakeAll, or else drop when the list goes.
    template<class TakeFn, class DropFn>
    void Add(TakeFn take, DropFn drop)
    {
        m_items.push_back(std::make_unique<tItem<TakeFn, DropFn>>(std::move(take), std::move(drop)));
    }
    // In the order queued, each once.
    void TakeAll();

private:
    struct iItem
    {
        virtual ~iItem() = default;
        virtual void Take() = 0;
        virtual void Drop() = 0;
    };

    template<class TakeFn, class DropFn>
    struct tItem final : iItem
    {
        tItem(TakeFn take, DropFn drop) : m_take(std::move(take)), m_drop(std::move(drop)) {}
        void Take() override { m_take(); }
        void Drop() override { m_drop(); }
        TakeFn m_take;
        DropFn m_drop;
    };

    std::vector<std::unique_ptr<iItem>> m_items;
};
