#include "game/universe/SolarSystem.h"

#include <cstdint>
#include <cstring>

#include "game/universe/Geography.h"

KM_DEFINE_CLASS(qcSolarSystem, KcWorld);

namespace
{
// The little-endian value of size bytes at bytes.
std::uint64_t LittleEndian(const unsigned char* bytes, unsigned size)
{
    std::uint64_t value = 0;
    for (unsigned i = size; i-- > 0;) {
        value = value << 8 | bytes[i];
    }
    return value;
}
}  // namespace

KcString qcSolarSystem::sEntity::Name() const
{
    const char* name = reinterpret_cast<const char*>(m_bytes + O_Name);
    return KcString(name, static_cast<unsigned>(strnlen(name, name_size)));
}

unsigned short qcSolarSystem::sEntity::Word(unsigned offset) const
{
    return static_cast<unsigned short>(LittleEndian(m_bytes + offset, 2));
}

float qcSolarSystem::sEntity::Float(unsigned offset) const
{
    const auto bits = static_cast<std::uint32_t>(LittleEndian(m_bytes + offset, 4));
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

double qcSolarSystem::sEntity::Double(unsigned offset) const
{
    const std::uint64_t bits = LittleEndian(m_bytes + offset, 8);
    double value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

qcSolarSystem::sColour qcSolarSystem::sEntity::Colour(unsigned offset) const
{
    const float scale = 1.0f / 255.0f;
    return {Float(offset) * scale, Float(offset + 4) * scale, Float(offset + 8) * scale};
}

qcGeography* qcSolarSystem::GeographyAtIndex(unsigned index)
{
    for (KcCompactArrayIterator<KiSim*> it = Sims(); !it.IsDone(); it.Next()) {
        auto* geography = dynamic_cast<qcGeography*>(it.Current());
        if (geography && static_cast<unsigned>(int{geography->GeographyIndex()}) == index) {
            return geography;
        }
    }
    return nullptr;
}
