/*
 * Defines the messages that carry a command's button events, axis value or position to its
 * recipients, and the memory they live in. The mapper makes one per recipient with plain new,
 * which lands in the class's own operator new and so in a pool of blocks of that class's size.
 * Deleting it sends the block back by the same size test. Serialise passes the fields through a
 * bit archive, base part first.
 */
#include "engine/app/InputMessages.h"

#include <new>

#include "engine/app/InputMapper.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/Pool.h"

// The ids must stay distinct: the mapper's OnMessage casts a message to KmInputButton on the
// strength of its id alone.
KM_DEFINE_MESSAGE(KmInput, "KmBase", 0xA0001);
KM_DEFINE_MESSAGE(KmInputButton, "KmInput", 0xA0002);
KM_DEFINE_MESSAGE(KmInputAxis, "KmInput", 0xA0003);
KM_DEFINE_MESSAGE(KmInputPosition, "KmInput", 0xA0004);

namespace
{
// The pools stay until the process ends, as messages may outlive any static.
// Blocks of exactly the pool's size come from the pool; a derived class of
// another size goes to the heap.
void* PoolAllocate(KcPool& pool, std::size_t size)
{
    if (size == pool.ItemSize()) {
        return pool.Allocate();
    }
    return ::operator new(size, std::nothrow);
}

// The size alone decides where the block goes back to, so it must be the size that PoolAllocate
// was given. A pool block handed to the global delete would corrupt the heap.
void PoolFree(KcPool& pool, void* block, std::size_t size)
{
    if (!block) {
        return;
    }
    if (size == pool.ItemSize()) {
        pool.Deallocate(block);
        return;
    }
    ::operator delete(block);
}
}  // namespace

// Use it at global scope with the bare class name, which is pasted into the names of the helpers.
// The pool is made on the first call, so even an earlier static initialiser can use it, and the
// constant forces that call during start-up at the latest. As operator new is noexcept, a null
// block makes the new expression yield null without running the constructor.
#define KM_DEFINE_INPUT_POOL(cls)                                                                                      \
    namespace                                                                                                          \
    {                                                                                                                  \
    KcPool& cls##Pool()                                                                                                \
    {                                                                                                                  \
        static KcPool* pool = new KcPool(sizeof(cls));                                                                 \
        return *pool;                                                                                                  \
    }                                                                                                                  \
    const bool cls##_pool_made = (cls##Pool(), true);                                                                  \
    }                                                                                                                  \
    void* cls::operator new(std::size_t size) noexcept                                                                 \
    {                                                                                                                  \
        return PoolAllocate(cls##Pool(), size);                                                                        \
    }                                                                                                                  \
    void cls::operator delete(void* block, std::size_t size)                                                           \
    {                                                                                                                  \
        PoolFree(cls##Pool(), block, size);                                                                            \
    }

// Each class needs its own line. A larger class without one would inherit KmInput's operators,
// fail their size test and go to the heap.
KM_DEFINE_INPUT_POOL(KmInput)
KM_DEFINE_INPUT_POOL(KmInputButton)
KM_DEFINE_INPUT_POOL(KmInputAxis)
KM_DEFINE_INPUT_POOL(KmInputPosition)

KmInput::KmInput() : KmBase(KcInputMapper::Instance().ID()) {}

KmInputButton::KmInputButton() : m_command(0), m_events(0) {}

KmInputButton::KmInputButton(unsigned command, unsigned events) : m_command(command), m_events(events) {}

void KmInputButton::Serialise(KcBitArchive& archive)
{
    // The base part comes first and the fields follow in a fixed order; changing it changes the
    // archive's layout.
    KmInput::Serialise(archive);
    archive << m_command << m_events;
}

KmInputAxis::KmInputAxis() : m_command(0), m_value(0.0f) {}

// The value is stored as given; the mapper has already clamped it.
KmInputAxis::KmInputAxis(unsigned command, float value) : m_command(command), m_value(value) {}

void KmInputAxis::Serialise(KcBitArchive& archive)
{
    KmInput::Serialise(archive);
    archive << m_command << m_value;
}

KmInputPosition::KmInputPosition() : m_command(0), m_value(0) {}

KmInputPosition::KmInputPosition(unsigned command, int value) : m_command(command), m_value(value) {}

void KmInputPosition::Serialise(KcBitArchive& archive)
{
    KmInput::Serialise(archive);
    archive << m_command << m_value;
}
