#pragma once

#include <cstddef>

#include "engine/utils/Message.h"

// Each input message class takes its blocks from a pool of its own size, so
// the mapper's messages of every frame recycle the same blocks. The
// allocation yields null rather than throwing when no block can be had.
#define KM_DECLARE_INPUT_POOL()                                                                                        \
    static void* operator new(std::size_t size) noexcept;                                                              \
    static void operator delete(void* block, std::size_t size)

// The base of the mapper's messages; the sender is always the input mapper.
class KmInput : public KmBase
{
    KM_DECLARE_MESSAGE(KmInput);
    KM_DECLARE_INPUT_POOL();

    KmInput();
};

// A command's events (the mapper's event bits, masked by the recipient's).
class KmInputButton : public KmInput
{
    KM_DECLARE_MESSAGE(KmInputButton);
    KM_DECLARE_INPUT_POOL();

    KmInputButton();
    KmInputButton(unsigned command, unsigned events);

    unsigned Command() const { return m_command; }
    unsigned Event() const { return m_events; }
    void Serialise(KcBitArchive& archive) override;

    unsigned m_command;
    unsigned m_events;
};

// A command's axis value, from -1 to 1.
class KmInputAxis : public KmInput
{
    KM_DECLARE_MESSAGE(KmInputAxis);
    KM_DECLARE_INPUT_POOL();

    KmInputAxis();
    KmInputAxis(unsigned command, float value);
    void Serialise(KcBitArchive& archive) override;

    unsigned m_command;
    float m_value;
};

// A command's summed raw values.
class KmInputPosition : public KmInput
{
    KM_DECLARE_MESSAGE(KmInputPosition);
    KM_DECLARE_INPUT_POOL();

    KmInputPosition();
    KmInputPosition(unsigned command, int value);
    void Serialise(KcBitArchive& archive) override;

    unsigned m_command;
    int m_value;
};
